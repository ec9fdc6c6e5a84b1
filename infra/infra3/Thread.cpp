#include "infra/infra3/Thread.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <pthread.h>
#include <sys/resource.h>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Singleton.h"
#include "infra/infra3/Ticks.h"

namespace Zolva {
namespace Infra {

namespace {

// Registry of the records whose body is running. Nothing walks it; it is
// kept for diagnosis. Not deleted at exit: bodies of threads still running
// while exit handlers run unlink themselves from it.
class ThreadManagerInternal {
public:
    static ThreadManagerInternal* instance()
    {
        static std::atomic<ThreadManagerInternal*> s_instance{nullptr};
        return createSingleton(s_instance, __FILE__, "Zolva::Infra::ThreadManagerInternal::instance",
                               __LINE__, false);
    }

    void insert(ThreadInternal* record);
    void remove(ThreadInternal* record);

private:
    CMutex m_mutex;
    ThreadInternal* m_head = nullptr;
};

} // namespace

struct ThreadInternal {
    bool hasHandle = false;
    pthread_t handle{};
    std::atomic<int> running{0};
    int policy = 0;
    int priority = CThread::priorDefault;
    int stackSize = 0;
    std::atomic<int> threadId{-1};
    char name[32] = {};
    ThreadInternal* prev = nullptr;
    ThreadInternal* next = nullptr;
    std::atomic<uint64_t> deadline{0};
    std::atomic<bool> looping{false};
    std::atomic<bool> destroying{false};
    ThreadManagerInternal* registry = nullptr;
    CThread* owner = nullptr;
    CMutex lock;
    // Wakes destroyThread when the body ends.
    pthread_mutex_t endMutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t endCond;

    static void* body(void* arg);
    void applyPriority(const char* threadName);
    void joinHandle();
};

void ThreadManagerInternal::insert(ThreadInternal* record)
{
    CGuard guard(m_mutex);
    record->prev = nullptr;
    record->next = m_head;
    if (m_head != nullptr)
        m_head->prev = record;
    m_head = record;
}

void ThreadManagerInternal::remove(ThreadInternal* record)
{
    CGuard guard(m_mutex);
    if (record->prev != nullptr)
        record->prev->next = record->next;
    else if (m_head == record)
        m_head = record->next;
    if (record->next != nullptr)
        record->next->prev = record->prev;
    record->prev = record->next = nullptr;
}

namespace {

void copyName(char (&dst)[32], const char* name)
{
    if (name == nullptr)
        name = "Nonamed";
    std::strncpy(dst, name, sizeof(dst) - 1);
    dst[sizeof(dst) - 1] = '\0';
}

// Nice values for the scheduling classes. Even time-critical stays in the
// normal scheduler: a real-time class would let a busy thread starve the
// rest of the machine.
int niceFor(int platformPriority)
{
    switch (platformPriority) {
    case 15: return -15;
    case 2: return -10;
    case 1: return -5;
    case 0: return 0;
    case -1: return 5;
    case -2: return 10;
    default: return 19;
    }
}

} // namespace

int CThread::platformPriority(int policy, int priority)
{
    if (policy == policyRealtime)
        return 15;
    const int p = 15 - ((priority - 1) * 30) / 126;
    if (p <= -15) return -15;
    if (p <= -2) return -2;
    if (p <= -1) return -1;
    if (p <= 0) return 0;
    if (p >= 15) return 15;
    if (p >= 2) return 2;
    return 1;
}

// Runs on the new thread. Best effort: an unprivileged process may not raise
// a priority, and the thread then simply runs at the one it inherited.
void ThreadInternal::applyPriority(const char* threadName)
{
    const int platform = CThread::platformPriority(policy, priority);
    const int nice = niceFor(platform);
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, 0); // this thread on Linux
    if (errno == 0 && current == nice)
        return;
    if (setpriority(PRIO_PROCESS, 0, nice) != 0)
        INFRA_LOG(printLevelInfo, owner, "thread '%s' keeps its priority, setting %d refused,errno=%d\n",
                  threadName, platform, errno);
}

void ThreadInternal::joinHandle()
{
    if (!hasHandle)
        return;
    if (pthread_equal(handle, pthread_self()))
        pthread_detach(handle);
    else
        pthread_join(handle, nullptr);
    hasHandle = false;
}

void* ThreadInternal::body(void* arg)
{
    ThreadInternal* self = static_cast<ThreadInternal*>(arg);
    // The name as it is now: setThreadName may change it under the lock
    // while this thread runs.
    char name[sizeof self->name];
    {
        CGuard guard(self->lock);
        self->running = 1;
        self->threadId = CThread::getCurrentThreadID();
        std::memcpy(name, self->name, sizeof name);
    }
    self->registry->insert(self);
    {
        char osName[16];
        std::strncpy(osName, name, sizeof(osName) - 1);
        osName[sizeof(osName) - 1] = '\0';
        pthread_setname_np(pthread_self(), osName);
    }
    self->applyPriority(name);
    int stackMarker = 0;
    printLog(printLevelDebug, "Unknown", __FILE__, "Zolva::Infra::ThreadInternal::body", __LINE__,
             "Unknown", "ThreadBody Enter name = %s, id = %d, prior = %s%d, stack = %p \n",
             name, self->threadId.load(), self->policy == 1 ? "R" : "N", self->priority,
             static_cast<void*>(&stackMarker));

    self->owner->threadProc();

    printLog(printLevelDebug, "Unknown", __FILE__, "Zolva::Infra::ThreadInternal::body", __LINE__,
             "Unknown", "ThreadBody leave name = %s, id = %d \n", name,
             self->threadId.load());
    self->registry->remove(self);
    // The owner joins this thread before it frees the record, so the record
    // stays valid up to the return below.
    pthread_mutex_lock(&self->endMutex);
    self->looping = false;
    self->running = 0;
    pthread_cond_broadcast(&self->endCond);
    pthread_mutex_unlock(&self->endMutex);
    return nullptr;
}

CThread::CThread(const char* name, int priority, int policy, int stackSize)
    : m_internal(new ThreadInternal)
{
    ThreadInternal* r = m_internal;
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&r->endCond, &attr);
    pthread_condattr_destroy(&attr);
    r->priority = priority;
    r->policy = policy;
    r->stackSize = stackSize;
    copyName(r->name, name);
    r->owner = this;
    r->registry = ThreadManagerInternal::instance();
}

CThread::~CThread()
{
    ThreadInternal* r = m_internal;
    if (r->looping)
        destroyThread();
    uint64_t polls = 0;
    while (r->running != 0) {
        CThread::sleep(1);
        if (++polls % 100 == 0)
            INFRA_LOG(printLevelDebug, this, "CThread::~CThread %s wait for thread over, times : %llu\n",
                      r->name, static_cast<unsigned long long>(polls));
    }
    {
        CGuard guard(r->lock);
        r->joinHandle();
    }
    pthread_cond_destroy(&r->endCond);
    pthread_mutex_destroy(&r->endMutex);
    delete r;
    m_internal = nullptr;
}

bool CThread::createThread()
{
    ThreadInternal* r = m_internal;
    r->lock.enter();
    if (r->looping) {
        r->lock.leave();
        INFRA_LOG(printLevelWarn, this, "CThread::CreateThread() thread '%s' is still running!\n", r->name);
        return false;
    }
    // A body that was asked to stop may still be on its way out.
    while (r->running != 0 && !r->looping) {
        r->lock.leave();
        CThread::sleep(1);
        r->lock.enter();
    }
    if (r->looping) {
        r->lock.leave();
        INFRA_LOG(printLevelWarn, this, "CThread::CreateThread() thread '%s' is still running!\n", r->name);
        return false;
    }
    r->joinHandle();

    r->looping = true;
    r->threadId = -1;
    r->destroying = false;
    r->deadline = 0;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (r->stackSize > 0) {
        size_t size = static_cast<size_t>(r->stackSize);
        if (size < static_cast<size_t>(PTHREAD_STACK_MIN))
            size = PTHREAD_STACK_MIN;
        pthread_attr_setstacksize(&attr, size);
    }
    const int rc = pthread_create(&r->handle, &attr, &ThreadInternal::body, r);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        r->looping = false;
        r->lock.leave();
        INFRA_LOG(printLevelError, this, "create thread failed,errno=%d\n", rc);
        return false;
    }
    r->hasHandle = true;
    // The body may already have ended if its procedure returned at once;
    // it clears both flags under endMutex, so test and set under it too.
    pthread_mutex_lock(&r->endMutex);
    if (r->looping)
        r->running = 1;
    pthread_mutex_unlock(&r->endMutex);
    r->lock.leave();
    return true;
}

bool CThread::destroyThread()
{
    ThreadInternal* r = m_internal;
    r->lock.enter();
    if (r->destroying) {
        r->lock.leave();
        INFRA_LOG(printLevelWarn, this, "CThread::DestroyThread() thread '%s' has been destroyed!\n", r->name);
        return false;
    }
    if (isThreadOver()) {
        // A procedure that returned by itself: its thread is joined here.
        r->joinHandle();
        r->lock.leave();
        INFRA_LOG(printLevelWarn, this, "CThread::DestroyThread() thread '%s' has exited!\n", r->name);
        return false;
    }
    r->looping = false;
    r->destroying = true;
    if (!r->hasHandle) {
        r->lock.leave();
        INFRA_LOG(printLevelWarn, this, "CThread::DestroyThread() thread handle has been invalid!\n");
        return false;
    }
    const bool self = pthread_equal(r->handle, pthread_self());
    r->lock.leave();
    if (self)
        return true;

    pthread_mutex_lock(&r->endMutex);
    while (r->running != 0 && r->destroying) {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        ts.tv_nsec += 50L * 1000000L;
        if (ts.tv_nsec >= 1000000000L) {
            ts.tv_sec += 1;
            ts.tv_nsec -= 1000000000L;
        }
        pthread_cond_timedwait(&r->endCond, &r->endMutex, &ts);
    }
    pthread_mutex_unlock(&r->endMutex);
    // A stopped thread is joined now, not at the next start or at the
    // object's end: until then it would keep its stack. Not when a start
    // came in meanwhile: the handle is then the new thread's.
    CGuard guard(r->lock);
    if (r->running == 0 && !r->looping)
        r->joinHandle();
    return true;
}

bool CThread::cancelThread()
{
    ThreadInternal* r = m_internal;
    CGuard guard(r->lock);
    if (r->looping) {
        r->looping = false;
        return true;
    }
    INFRA_LOG(printLevelWarn, this, "CThread::cancelThread() thread '%s' not exist!\n", r->name);
    return false;
}

bool CThread::isThreadOver() const
{
    return m_internal->running == 0 && !m_internal->looping;
}

bool CThread::looping() const
{
    return m_internal->looping;
}

int CThread::getThreadID() const
{
    return m_internal->threadId;
}

const char* CThread::getThreadName() const
{
    return m_internal->name;
}

void CThread::setThreadName(const char* name)
{
    CGuard guard(m_internal->lock);
    copyName(m_internal->name, name);
}

void CThread::setTimeout(unsigned int milliseconds)
{
    m_internal->deadline = milliseconds == 0 ? 0 : getCurrentMilliSecond() + milliseconds;
}

CThreadLite::CThreadLite(const ThreadProc& proc, const char* name, int priority, int policy,
                         int stackSize)
    : CThread(name, priority, policy, stackSize), m_proc(new ThreadProc(proc))
{
}

CThreadLite::~CThreadLite()
{
    if (!isThreadOver())
        destroyThread();
    // destroyThread does not wait when the thread asked for it itself; the
    // procedure must have returned before it is freed.
    while (!isThreadOver())
        CThread::sleep(1);
    delete m_proc;
    m_proc = nullptr;
}

void CThreadLite::threadProc()
{
    (*m_proc)(this);
}

} // namespace Infra
} // namespace Zolva
