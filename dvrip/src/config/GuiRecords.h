// The records of the device's local display: the GUI record of
// configuration type 8 (96 bytes over "GUISet", "MonitorTour" and
// "VideoOut", entry 0 of each). The channel-title text of command 0xA8 is
// CDVRIPConfigManager::getChannelTitleConfig.
#pragma once

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

extern const RecordSpec kGuiSetRecord;

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
