#include "infra/infra3/RecursiveMutex.h"

#include <atomic>
#include <cstdint>

#include <pthread.h>

#include "infra/infra3/Thread.h"

namespace Zolva {
namespace Infra {

struct CRecursiveMutex::Internal {
    pthread_mutex_t mutex;
    int32_t count = 0;
    // Read without the lock by would-be owners: only the owner itself can
    // see its own id here, so a stale read never admits a stranger.
    std::atomic<int32_t> owner{0};
};

CRecursiveMutex::CRecursiveMutex() : m_internal(new Internal)
{
    pthread_mutex_init(&m_internal->mutex, nullptr);
}

CRecursiveMutex::~CRecursiveMutex()
{
    pthread_mutex_destroy(&m_internal->mutex);
    delete m_internal;
    m_internal = nullptr;
}

bool CRecursiveMutex::enter()
{
    const int32_t self = CThread::getCurrentThreadID();
    if (m_internal->owner.load(std::memory_order_relaxed) == self) {
        ++m_internal->count;
        return true;
    }
    pthread_mutex_lock(&m_internal->mutex);
    m_internal->owner.exchange(self);
    m_internal->count = 1;
    return true;
}

bool CRecursiveMutex::leave()
{
    if (--m_internal->count == 0) {
        m_internal->owner.exchange(0);
        pthread_mutex_unlock(&m_internal->mutex);
    }
    return true;
}

} // namespace Infra
} // namespace Zolva
