#include "infra/infra3/Semaphore.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>

#include <pthread.h>

#include "infra/infra3/Assert.h"

namespace Zolva {
namespace Infra {

// A count under a mutex with a condition variable on CLOCK_MONOTONIC;
// sem_timedwait would measure its time-out on the settable wall clock.
struct CSemaphore::Internal {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int64_t count = 0;
    bool m_handle = false; // true once mutex and condition exist
};

namespace {

timespec deadlineAfter(unsigned int ms)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += ms / 1000;
    ts.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

} // namespace

CSemaphore::CSemaphore(int initialCount) : m_internal(new Internal)
{
    pthread_condattr_t attr;
    bool ok = pthread_condattr_init(&attr) == 0;
    ok = ok && pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) == 0;
    if (ok && pthread_cond_init(&m_internal->cond, &attr) == 0) {
        if (pthread_mutex_init(&m_internal->mutex, nullptr) == 0)
            m_internal->m_handle = true;
        else
            pthread_cond_destroy(&m_internal->cond);
    }
    pthread_condattr_destroy(&attr);
    m_internal->count = initialCount < 0 ? 0 : initialCount;
    ZOLVA_ASSERT(m_internal->m_handle);
}

CSemaphore::~CSemaphore()
{
    if (m_internal->m_handle) {
        pthread_cond_destroy(&m_internal->cond);
        pthread_mutex_destroy(&m_internal->mutex);
    }
    delete m_internal;
    m_internal = nullptr;
}

int CSemaphore::pend()
{
    ZOLVA_ASSERT(m_internal->m_handle);
    pthread_mutex_lock(&m_internal->mutex);
    while (m_internal->count == 0)
        pthread_cond_wait(&m_internal->cond, &m_internal->mutex);
    --m_internal->count;
    pthread_mutex_unlock(&m_internal->mutex);
    return 0;
}

int CSemaphore::pend(unsigned int timeoutMs)
{
    ZOLVA_ASSERT(m_internal->m_handle);
    const timespec deadline = deadlineAfter(timeoutMs);
    int result = -1;
    pthread_mutex_lock(&m_internal->mutex);
    for (;;) {
        if (m_internal->count > 0) {
            --m_internal->count;
            result = 0;
            break;
        }
        int rc = pthread_cond_timedwait(&m_internal->cond, &m_internal->mutex, &deadline);
        if (rc == ETIMEDOUT) {
            // A post may have landed together with the time-out.
            if (m_internal->count > 0) {
                --m_internal->count;
                result = 0;
            }
            break;
        }
        if (rc != 0 && rc != EINTR)
            break;
    }
    pthread_mutex_unlock(&m_internal->mutex);
    return result;
}

int CSemaphore::tryPend()
{
    ZOLVA_ASSERT(m_internal->m_handle);
    int result = -1;
    pthread_mutex_lock(&m_internal->mutex);
    if (m_internal->count > 0) {
        --m_internal->count;
        result = 0;
    }
    pthread_mutex_unlock(&m_internal->mutex);
    return result;
}

int CSemaphore::post()
{
    if (!m_internal->m_handle)
        return -1;
    int result = -1;
    pthread_mutex_lock(&m_internal->mutex);
    if (m_internal->count < INT32_MAX) {
        ++m_internal->count;
        result = 0;
        pthread_cond_signal(&m_internal->cond);
    }
    pthread_mutex_unlock(&m_internal->mutex);
    return result;
}

} // namespace Infra
} // namespace Zolva
