// Module initialiser of the DVRIP service's companions: registers the alarm
// centre's factory and the hooks by which the network service starts the
// alarm centre and the log manager with the service, starts
// auto-registration once its listeners are open, and reports closed
// registration links. Called once by the start-up, after initDVRIPFactory
// (a second call does nothing).
#pragma once

namespace Zolva {
namespace DVRIP {

void initDVRIPExtensions();

} // namespace DVRIP
} // namespace Zolva
