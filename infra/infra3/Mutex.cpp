#include "infra/infra3/Mutex.h"

#include <pthread.h>

namespace Zolva {
namespace Infra {

struct CMutex::Internal {
    pthread_mutex_t mutex;
};

CMutex::CMutex() : m_internal(new Internal)
{
    // Recursive: the rest of the system takes its own locks again from
    // callbacks and nested helpers.
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_internal->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

CMutex::~CMutex()
{
    pthread_mutex_destroy(&m_internal->mutex);
    delete m_internal;
    m_internal = nullptr;
}

bool CMutex::enter()
{
    pthread_mutex_lock(&m_internal->mutex);
    return true;
}

bool CMutex::leave()
{
    pthread_mutex_unlock(&m_internal->mutex);
    return true;
}

} // namespace Infra
} // namespace Zolva
