// initCompactFactories: the compact module's initialiser. Constructs the
// factory of every DVRIP compact family once, in a fixed order (device
// control, 0xF5 service, serial port, time, work state, screen split,
// I-frame, channel title, network alarm input, PTZ, local alarm set,
// talkback, login information); called once at start-up before the
// configuration is loaded, and by test mains. Families without a compact in
// this build are skipped.
#pragma once

namespace Zolva {
namespace DVRIP {

void initCompactFactories();

}  // namespace DVRIP
}  // namespace Zolva
