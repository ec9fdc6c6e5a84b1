// CRecursiveMutex: a lock that counts the holds of its owner thread and
// releases the platform lock only on the last leave. CRecursiveGuard holds
// one for a scope.
#pragma once

namespace Zolva {
namespace Infra {

class CRecursiveMutex {
public:
    CRecursiveMutex();
    ~CRecursiveMutex();
    CRecursiveMutex(const CRecursiveMutex&) = delete;
    CRecursiveMutex& operator=(const CRecursiveMutex&) = delete;

    bool enter();
    bool leave();

private:
    struct Internal;
    Internal* m_internal;
};

class CRecursiveGuard {
public:
    explicit CRecursiveGuard(CRecursiveMutex& mutex) : m_mutex(mutex) { m_mutex.enter(); }
    ~CRecursiveGuard() { m_mutex.leave(); }
    CRecursiveGuard(const CRecursiveGuard&) = delete;
    CRecursiveGuard& operator=(const CRecursiveGuard&) = delete;

private:
    CRecursiveMutex& m_mutex;
};

} // namespace Infra
} // namespace Zolva
