#include "infra/infra3/Timer.h"

#include <cstring>

#include "infra/infra3/PrintLog.h"
#include "infra/infra3/TimerManager.h"

namespace Zolva {
namespace Infra {

CTimer::CTimer(const char* name) : m_internal(new TimerInternal)
{
    if (name) std::strncpy(m_internal->name, name, sizeof m_internal->name - 1);
    CTimerManager::instance();
}

CTimer::~CTimer()
{
    TimerManagerInternal* manager = TimerManagerInternal::instance();
    stopAndWait();
    CRecursiveGuard guard(manager->mutex());
    // Still running only when the callback destroys its own timer: the
    // worker must then not touch the record any more.
    if (m_internal->running) m_internal->running->timer = nullptr;
    delete m_internal;
    m_internal = nullptr;
}

bool CTimer::start(const Proc& proc, unsigned int delay, unsigned int period,
                   unsigned int parameter, unsigned int timeout)
{
    TimerManagerInternal* manager = TimerManagerInternal::instance();
    CRecursiveGuard guard(manager->mutex());
    TimerInternal* t = m_internal;
    t->proc = proc;
    t->due = manager->now() + delay;
    t->period = period;
    t->parameter = parameter;
    t->timeout = timeout;
    if (t->started) manager->unlink(t);
    manager->insert(t);
    t->started = true;
    if (delay != 0) return true;
    return manager->dispatch(t);
}

bool CTimer::stop(bool callNow)
{
    TimerManagerInternal* manager = TimerManagerInternal::instance();
    CRecursiveGuard guard(manager->mutex());
    TimerInternal* t = m_internal;
    if (!t->started) return false;
    if (callNow && t->period == 0) return manager->dispatch(t);
    manager->unlink(t);
    t->started = false;
    return true;
}

bool CTimer::stopAndWait()
{
    TimerManagerInternal* manager = TimerManagerInternal::instance();
    CRecursiveMutex& mutex = manager->mutex();
    stop(false);
    mutex.enter();
    TimerInternal* t = m_internal;
    if (t->running && t->running->getThreadID() != CThread::getCurrentThreadID()) {
        for (unsigned long pass = 0; t->running; ++pass) {
            mutex.leave();
            CThread::sleep(10);
            mutex.enter();
            if (pass % 500 == 0) {
                INFRA_LOG(printLevelInfo, this, "CTimer::Stop '%s' wait callback exit!\n",
                          t->name);
            }
        }
    }
    mutex.leave();
    return true;
}

bool CTimer::isStarted()
{
    CRecursiveGuard guard(TimerManagerInternal::instance()->mutex());
    return m_internal->started;
}

bool CTimer::isRunning()
{
    CRecursiveGuard guard(TimerManagerInternal::instance()->mutex());
    return m_internal->running != nullptr;
}

const char* CTimer::getName() const
{
    return m_internal->name;
}

} // namespace Infra
} // namespace Zolva
