// The recording records of the DVRIP configuration commands as rows of the
// record engine: the record policy of type 123 (16 bytes per channel), the
// storage points of type 41 (344 bytes per channel), and the record mode
// that the record-control command sets (one byte per channel). The
// download level of type 42 is a text (TextRecords.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dvrip/src/config/RecordSpec.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {
namespace Config {

extern const RecordSpec kRecordPolicyRecord;
extern const RecordSpec kStorageRecord;
extern const RecordSpec kRecordModeRecord;
extern const RecordSpec kExtraRecordModeRecord;

// Record policy. The get fills channel `channel`'s record from `tables`
// (the "Record" and "RecordStoragePoint" tables the caller read); 1 for a
// channel outside the device's, else 0. Its snapshot word is 0xFFFFFFFF,
// which a set takes as "leave the snapshot switch as it is". The set writes
// `channel` (-1: the first min(16, N) channels); the OR of the caller
// words, or 1.
int getNewRecordConfig(uint8_t* record, int channel, const Json::Value& tables);
int setNewRecordConfig(const uint8_t* records, uint32_t length, int channel);

// Storage points: the get fills all N records whatever the channel; the
// set converts every record (-1), the first record into `channel`, or
// nothing for another channel, and writes the table all the same. 0; 1
// without a configuration manager or for a buffer short of the records; -1
// when the store refuses the table.
int getStorageConfig(uint8_t* records, uint32_t length, int channel);
int setStorageConfig(const uint8_t* records, uint32_t length, int channel);

// Record mode from DVRIP mode bytes (0 automatic, 1 manual, 2 off; the
// table holds 2, 1 and 0), into "Mode" for stream type 0 and "ModeExtra1"
// for 1; another byte leaves the mode. setRecordMode: `channel` -1 takes
// one byte per channel for at most `count` channels, else the first byte
// for that channel. setChannelsRecordMode: channels 0..count-1, with a
// count of 1..N (and below 1025). Both refuse another stream type. The OR
// of the caller words, or 1.
int setRecordMode(const uint8_t* modes, size_t count, int channel, int streamType);
int setChannelsRecordMode(const uint8_t* modes, int count, int streamType);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
