// Tick clocks of the process, counted from its start on the monotonic
// clock. The millisecond clock never goes back and drives the timers.
// (CTime's static tick operations forward to these.)
#pragma once

#include <cstdint>

namespace Zolva {
namespace Infra {

uint64_t getCurrentMilliSecond();
uint64_t getCurrentMicroSecond();

} // namespace Infra
} // namespace Zolva
