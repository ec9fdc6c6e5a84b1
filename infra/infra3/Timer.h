// CTimer calls a procedure after a delay, once or periodically, on a pooled
// worker thread. All timers share one scheduler thread ("TimerManager") that
// wakes every 10 ms; its resolution is therefore about 10 ms. A timer's
// callback never runs on two workers at once: a call that falls due while
// the previous one still runs is skipped, and a periodic timer keeps its
// phase. Callbacks run without any lock, so they may start and stop timers,
// their own included.
#pragma once

#include "infra/infra3/Function.h"

namespace Zolva {
namespace Infra {

struct TimerInternal;

class CTimer {
public:
    using Proc = TFunction1<void, unsigned int>;

    // `name` is cut to 31 characters.
    explicit CTimer(const char* name);
    // Stops the timer and waits for a running callback, unless the callback
    // itself destroys its timer.
    virtual ~CTimer();
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    // First call after `delay` ms (at once, on a worker, for 0), then every
    // `period` ms (0: once). `parameter` is passed to the procedure;
    // `timeout` is the callback's watchdog deadline in ms (0: none). A
    // started timer restarts with the new values. With delay 0 the result
    // tells whether the immediate call was handed to a worker.
    bool start(const Proc& proc, unsigned int delay, unsigned int period,
               unsigned int parameter = 0, unsigned int timeout = 0);
    // False when not started. A one-shot timer stopped with `callNow` runs
    // its callback at once; the result is then that of the hand-over.
    bool stop(bool callNow = false);
    // Stops, then waits until no worker runs the callback; from inside the
    // callback itself it does not wait. Always true.
    bool stopAndWait();
    bool isStarted();
    // True while a worker runs the callback.
    bool isRunning();
    const char* getName() const;

private:
    TimerInternal* m_internal;
};

class TimerManagerInternal;

// Facade whose construction brings the scheduler up.
class CTimerManager {
public:
    static CTimerManager* instance();
    CTimerManager();

private:
    TimerManagerInternal* m_manager;
};

} // namespace Infra
} // namespace Zolva
