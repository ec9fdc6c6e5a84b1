// The auto-maintenance record of configuration type 18 (24 bytes over
// "AutoMaintain" and "StorageGlobal", the hold time limited by the storage
// groups), the machine record of type 46 (256 bytes over "General"), and one
// custom title of the type-44 record: the 960-byte record of a channel holds
// eight of them from byte 192, converted by CDVRIPConfigManager::getOSDConfig
// and setOSDConfig over "VideoWidget"[channel]."CustomTitle".
#pragma once

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

extern const RecordSpec kAutoMaintainRecord;
extern const RecordSpec kMachineRecord;
// One 96-byte title over the table "CustomTitle" (the title object).
extern const RecordSpec kOsdTitleRecord;

constexpr uint32_t kOsdRecordSize = 960;
constexpr uint32_t kOsdFirstTitle = 192;
constexpr uint32_t kOsdTitleCount = 8;

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
