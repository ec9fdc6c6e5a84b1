// CMutex: the process's ordinary lock. Re-entrant for the thread that holds
// it (every enter needs its leave). CGuard holds one for a scope.
// Owns its platform mutex; callers never see the platform type.
#pragma once

namespace Zolva {
namespace Infra {

class CMutex {
public:
    CMutex();
    ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    // Blocks until the calling thread holds the mutex. Always true.
    bool enter();
    // Releases one hold of the calling thread. Always true.
    bool leave();

private:
    struct Internal;
    Internal* m_internal;
};

class CGuard {
public:
    explicit CGuard(CMutex& mutex) : m_mutex(mutex) { m_mutex.enter(); }
    ~CGuard() { m_mutex.leave(); }
    CGuard(const CGuard&) = delete;
    CGuard& operator=(const CGuard&) = delete;

private:
    CMutex& m_mutex;
};

} // namespace Infra
} // namespace Zolva
