// Device queries of the configuration side that read components rather
// than convert a record both ways: the sync-chip record of configuration
// type 16, and the storage-group hold time shared by the auto-maintenance
// record. The queries themselves are CDVRIPConfigManager::
// getSyncChipChannelsInfo, getDeviceInfo and
// getShortestStorageGroupFileHoldTime.
#pragma once

#include <cstdint>

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {

// What getSyncChipChannelsInfo fills; its first three fields are the
// 8-byte record of type 16.
struct tagSyncChipInfo {
    uint32_t capacity = 0;   // the encoder's bit-rate capacity x 64, at most 0xFFFFFFFF
    uint16_t channels = 0;   // channels that have an encoder
    uint16_t syncChip = 0;   // 1: the video input has sync-chip channels
    uint16_t filled = 0;     // 1 once filled; not sent
};

constexpr uint32_t kSyncChipRecordSize = 8;
// The wire record, little-endian.
void packSyncChipInfo(const tagSyncChipInfo& info, uint8_t* record);

namespace Config {

// The smallest integral "FileHoldTime" of the storage groups `groups` (an
// array; null counts as empty), compared unsigned. Written to `out` unless
// `groups` is of another kind; true when any group had one.
bool shortestFileHoldTime(const Json::Value& groups, int32_t& out);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
