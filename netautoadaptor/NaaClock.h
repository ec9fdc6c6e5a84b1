// The clock of the adaptation and transmit libraries: frame stamps, queue
// delays, rate windows, pacing windows and worker deadlines all read it.
// It forwards to the process's monotonic ticks; tests replace it to drive
// time by hand.
#pragma once

#include <cstdint>

namespace Zolva {
namespace NetAutoAdaptor {

using ClockProc = uint64_t (*)();

uint64_t naaMilliSecond();
uint64_t naaMicroSecond();

// Replaces the millisecond and microsecond sources; null restores the
// process ticks. Set it before the objects that read it start running.
void setNaaClock(ClockProc milliSecond, ClockProc microSecond);

}  // namespace NetAutoAdaptor
}  // namespace Zolva
