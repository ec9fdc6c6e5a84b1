// The timer scheduler and its pooled workers; private to the timer code.
// One recursive mutex guards the sorted timer list, the idle workers and
// every timer record.
#pragma once

#include <atomic>
#include <cstdint>

#include "infra/infra3/RecursiveMutex.h"
#include "infra/infra3/Semaphore.h"
#include "infra/infra3/Thread.h"
#include "infra/infra3/Timer.h"

namespace Zolva {
namespace Infra {

class CTimerThread;

struct TimerInternal {
    uint64_t due = 0;         // ms of CTime::getCurrentMilliSecond
    unsigned int period = 0;  // 0: one-shot
    unsigned int timeout = 0; // worker's watchdog deadline while it runs
    CTimer::Proc proc;
    unsigned int parameter = 0;
    char name[32] = {};
    bool started = false;
    TimerInternal* prev = nullptr;
    TimerInternal* next = nullptr;
    CTimerThread* running = nullptr; // worker running the callback
};

// A pooled worker ("[Pooled]"): waits on its semaphore, runs one callback,
// goes back to the idle list.
class CTimerThread : public CThread {
public:
    CTimerThread();
    ~CTimerThread() override;

    CTimer::Proc proc;
    unsigned int parameter = 0;
    CSemaphore semaphore{0};
    CTimerThread* nextIdle = nullptr;
    TimerInternal* timer = nullptr;
    std::atomic<bool> exitFlag{false};

protected:
    void threadProc() override;
};

class TimerManagerInternal : public CThread {
public:
    static TimerManagerInternal* instance();
    TimerManagerInternal();
    ~TimerManagerInternal() override;

    CRecursiveMutex& mutex() { return m_mutex; }
    uint64_t now() const { return m_now; }

    // All of these need the mutex.
    void insert(TimerInternal* timer);
    void unlink(TimerInternal* timer);
    // Hands a timer to a worker; false when its previous call still runs.
    bool dispatch(TimerInternal* timer);
    void putTimerThread(CTimerThread* thread);

    // Stops the scheduler and the idle workers; run at process exit.
    void shutdown();

protected:
    void threadProc() override;

private:
    CRecursiveMutex m_mutex;
    CTimerThread* m_idle = nullptr;
    int m_idleCount = 0;
    uint64_t m_now = 0;
    TimerInternal* m_head = nullptr;
};

} // namespace Infra
} // namespace Zolva
