// IPtzTimer: the two timers of a PTZ compact behind a seam, so that tests
// run the press-and-hold logic on timers they fire by hand. The real one
// is an Infra::CTimer. makePtzTimer makes the kind the process uses.
#pragma once

#include <memory>

#include "infra/infra3/Timer.h"

namespace Zolva {
namespace DVRIP {

class IPtzTimer {
public:
    virtual ~IPtzTimer() = default;
    // As CTimer::start: first call after `delay` ms, then every `period` ms
    // (0: once); a started timer restarts.
    virtual bool start(const Infra::CTimer::Proc& proc, unsigned int delay, unsigned int period,
                       unsigned int parameter, unsigned int timeout) = 0;
    // Stops without calling the procedure and without waiting for a call
    // under way.
    virtual bool stop() = 0;
    // Stops and waits until no call of the procedure runs (except the
    // caller's own).
    virtual bool stopAndWait() = 0;
};

typedef std::unique_ptr<IPtzTimer> (*PtzTimerMaker)(const char* name);

// A timer over Infra::CTimer.
std::unique_ptr<IPtzTimer> makeRealPtzTimer(const char* name);

// The maker of the PTZ compacts made after the call; null restores the
// real timers. For tests.
void setPtzTimerMaker(PtzTimerMaker maker);
std::unique_ptr<IPtzTimer> makePtzTimer(const char* name);

}  // namespace DVRIP
}  // namespace Zolva
