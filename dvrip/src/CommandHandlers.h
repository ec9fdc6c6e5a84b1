// initCommandHandlers: the command-handler module's initialiser. Installs
// the makers of the handler classes built so far (login and logout,
// control, configuration, accounts, upgrade, list files, device tests,
// talk, network keyboard, title overlay, serial ports, device
// information), the end-of-session hook of the login's user-URL table, the
// console's way to the network record, and the start of the application
// event centre on the service thread. Called once at start-up, before the DVRIP server starts, and by
// test mains.
#pragma once

namespace Zolva {
namespace DVRIP {

void initCommandHandlers();

}  // namespace DVRIP
}  // namespace Zolva
