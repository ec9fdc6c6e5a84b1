// The vehicle items of the 0xF4 protocol: automatic start-up and shut-down
// with the reaction to a missing disk, and the state and access-point list
// of the Wi-Fi interface.
#pragma once

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

struct F4Request;

// The item texts, shown only: the general settings of "AutoMaintain" and
// "StorageNotExist" (a change reads its lines itself, since a time of day
// counts only beside a switch of exactly 1), and the Wi-Fi state ("State":
// what the Wi-Fi component reports; "WLan": the table). The access-point
// list numbers its keys per access point and is written by hand.
extern const TextSpec kVehicleText;
extern const TextSpec kWifiStateText;

int onQueryVehicleGeneral(F4Request& request);
int onModVehicleGeneral(F4Request& request);
int onQueryWifiWorkInfo(F4Request& request);
int onQueryWifiList(F4Request& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
