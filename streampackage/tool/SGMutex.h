// CSGMutex: the writers' own re-entrant lock, and CSGAutoMutexLock, its
// scoped guard. A mutex whose lock could not be allocated does nothing.
#pragma once

#include <mutex>

namespace Zolva {
namespace StreamPackage {

class CSGMutex
{
public:
    CSGMutex();
    ~CSGMutex();
    CSGMutex(const CSGMutex&) = delete;
    CSGMutex& operator=(const CSGMutex&) = delete;

    void Lock();
    void Unlock();

private:
    std::recursive_mutex* m_lock;
};

class CSGAutoMutexLock
{
public:
    explicit CSGAutoMutexLock(CSGMutex& mutex);
    ~CSGAutoMutexLock();
    CSGAutoMutexLock(const CSGAutoMutexLock&) = delete;
    CSGAutoMutexLock& operator=(const CSGAutoMutexLock&) = delete;

private:
    CSGMutex* m_mutex;
    bool m_locked;
};

}  // namespace StreamPackage
}  // namespace Zolva
