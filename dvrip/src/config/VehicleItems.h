// The vehicle items of the 0xF4 protocol: automatic start-up and shut-down
// with the reaction to a missing disk, and the state and access-point list
// of the Wi-Fi interface.
#pragma once

namespace Zolva {
namespace DVRIP {
namespace Config {

struct F4Request;

int onQueryVehicleGeneral(F4Request& request);
int onModVehicleGeneral(F4Request& request);
int onQueryWifiWorkInfo(F4Request& request);
int onQueryWifiList(F4Request& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
