#include "infra/infra3/TimerManager.h"

#include <cstdlib>

#include "infra/infra3/Assert.h"
#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Singleton.h"
#include "infra/infra3/Ticks.h"

namespace Zolva {
namespace Infra {

namespace {

const int kPassMs = 10;
const unsigned int kSchedulerWatchdogMs = 10000;

bool ignorePrint(const char*)
{
    return true;
}

void shutdownAtExit()
{
    TimerManagerInternal::instance()->shutdown();
}

} // namespace

// ------------------------------------------------------------ CTimerThread

CTimerThread::CTimerThread() : CThread("[Pooled]", priorDefault, policyNormal, 0) {}

CTimerThread::~CTimerThread()
{
    exitFlag = true;
    semaphore.post();
    if (!isThreadOver()) destroyThread();
    while (!isThreadOver()) CThread::sleep(1);
}

void CTimerThread::threadProc()
{
    TimerManagerInternal* manager = TimerManagerInternal::instance();
    while (looping()) {
        if (semaphore.pend() != 0) continue;
        if (exitFlag) return;

        proc(parameter);

        setTimeout(0);
        setThreadName("[Pooled]");
        CRecursiveGuard guard(manager->mutex());
        // Null when the callback destroyed its own timer.
        if (timer) timer->running = nullptr;
        timer = nullptr;
        manager->putTimerThread(this);
    }
}

// ---------------------------------------------------- TimerManagerInternal

TimerManagerInternal* TimerManagerInternal::instance()
{
    static std::atomic<TimerManagerInternal*> s_instance{nullptr};
    // The record outlives the exit handler (which only stops the threads):
    // timers owned by static objects are still stopped after it has run.
    return createSingleton(s_instance, __FILE__, "Zolva::Infra::TimerManagerInternal::instance",
                           __LINE__, false);
}

TimerManagerInternal::TimerManagerInternal()
    : CThread("TimerManager", priorTop, policyNormal, 0), m_now(getCurrentMilliSecond())
{
    if (std::atexit(&shutdownAtExit) != 0) {
        printLog(printLevelInfo, "Unknown", __FILE__,
                 "Zolva::Infra::TimerManagerInternal::instance", __LINE__, "Unknown",
                 "%s:%s atexit failed, line : %d\n", __FILE__,
                 "Zolva::Infra::TimerManagerInternal::instance", __LINE__);
    }
    createThread();
}

TimerManagerInternal::~TimerManagerInternal()
{
    shutdown();
}

void TimerManagerInternal::shutdown()
{
    if (!isThreadOver()) destroyThread();
    CTimerThread* idle;
    {
        CRecursiveGuard guard(m_mutex);
        idle = m_idle;
        m_idle = nullptr;
        m_idleCount = 0;
    }
    // Workers busy with a callback are not in the list and are left alone.
    while (idle) {
        CTimerThread* next = idle->nextIdle;
        delete idle;
        idle = next;
    }
}

void TimerManagerInternal::threadProc()
{
    while (looping()) {
        CThread::sleep(kPassMs);
        CRecursiveGuard guard(m_mutex);
        uint64_t old = m_now;
        m_now = getCurrentMilliSecond();
        setTimeout(kSchedulerWatchdogMs);
        if (m_now != old) {
            ZOLVA_ASSERT(m_now > old);
            while (m_head && m_head->due <= m_now) dispatch(m_head);
        }
    }
}

void TimerManagerInternal::insert(TimerInternal* timer)
{
    TimerInternal* prev = nullptr;
    TimerInternal* cur = m_head;
    while (cur && cur->due < timer->due) {
        prev = cur;
        cur = cur->next;
    }
    timer->prev = prev;
    timer->next = cur;
    if (cur) cur->prev = timer;
    if (prev) prev->next = timer;
    else m_head = timer;
}

void TimerManagerInternal::unlink(TimerInternal* timer)
{
    if (!timer->prev && m_head != timer) return; // not listed
    if (timer->prev) timer->prev->next = timer->next;
    else m_head = timer->next;
    if (timer->next) timer->next->prev = timer->prev;
    timer->prev = timer->next = nullptr;
}

bool TimerManagerInternal::dispatch(TimerInternal* timer)
{
    unlink(timer);
    if (timer->period != 0) {
        // Skip the periods missed and keep the phase.
        uint64_t behind = m_now > timer->due ? m_now - timer->due : 0;
        timer->due += uint64_t(timer->period) * (behind / timer->period + 1);
        insert(timer);
    } else {
        timer->started = false;
    }
    if (timer->running) return false;

    CTimerThread* worker = m_idle;
    if (worker) {
        m_idle = worker->nextIdle;
        worker->nextIdle = nullptr;
        --m_idleCount;
    } else {
        worker = new CTimerThread;
        if (!worker->createThread()) {
            delete worker;
            return false;
        }
    }
    timer->running = worker;
    worker->setThreadName(timer->name);
    worker->setTimeout(timer->timeout);
    worker->proc = timer->proc;
    worker->parameter = timer->parameter;
    worker->timer = timer;
    worker->semaphore.post();
    return true;
}

void TimerManagerInternal::putTimerThread(CTimerThread* pThread)
{
    ZOLVA_ASSERT(pThread);
    CRecursiveGuard guard(m_mutex);
    pThread->nextIdle = m_idle;
    m_idle = pThread;
    ++m_idleCount;
}

// ----------------------------------------------------------- CTimerManager

CTimerManager* CTimerManager::instance()
{
    static std::atomic<CTimerManager*> s_instance{nullptr};
    return createSingleton(s_instance, __FILE__, "Zolva::Infra::CTimerManager::instance", __LINE__,
                           false);
}

CTimerManager::CTimerManager()
{
    INFRA_LOG(printLevelTrace, this, "CTimerManager::CTimerManager()>>>>>>>>>\n");
    // Brings the print facility up before the scheduler thread can print.
    PrintListener quiet(&ignorePrint);
    attachPrint(quiet);
    detachPrint(quiet);
    m_manager = TimerManagerInternal::instance();
}

} // namespace Infra
} // namespace Zolva
