// Module initialiser of the DVRIP live view: every new DVRIP connection
// gets the monitor filter ("VideoMonitorFilter"), and the DVRIP server's
// transmit start-up initialises the transmit library. Call once at
// start-up, before the DVRIP server starts; later calls do nothing.
#pragma once

namespace Zolva {
namespace DVRIP {

void initVideoMonitor();

}  // namespace DVRIP
}  // namespace Zolva
