#include "streampackage/tool/SGMutex.h"

#include <new>

namespace Zolva {
namespace StreamPackage {

CSGMutex::CSGMutex() : m_lock(new (std::nothrow) std::recursive_mutex)
{
}

CSGMutex::~CSGMutex()
{
    delete m_lock;
}

void CSGMutex::Lock()
{
    if (m_lock) {
        m_lock->lock();
    }
}

void CSGMutex::Unlock()
{
    if (m_lock) {
        m_lock->unlock();
    }
}

CSGAutoMutexLock::CSGAutoMutexLock(CSGMutex& mutex) : m_mutex(&mutex), m_locked(true)
{
    m_mutex->Lock();
}

CSGAutoMutexLock::~CSGAutoMutexLock()
{
    if (m_locked) {
        m_mutex->Unlock();
    }
}

}  // namespace StreamPackage
}  // namespace Zolva
