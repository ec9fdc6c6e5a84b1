// sc_count_base: the use count shared by the counted records of the
// Subscribe library, and ScopedLock, the guard of its locked operations.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Zolva {
namespace Subscribe {

// Re-entrant for the thread that holds it.
typedef std::recursive_mutex sc_mutex;

class sc_count_base {
public:
    sc_count_base() : m_count(1) {}
    virtual ~sc_count_base() {}

    void addRef() { ++m_count; }
    void release()
    {
        if (--m_count == 0)
            onZeroCount();
    }
    int32_t count() const { return m_count.load(); }

    sc_count_base(const sc_count_base&) = delete;
    sc_count_base& operator=(const sc_count_base&) = delete;

protected:
    // Records are removed by their owners, never by this hook.
    virtual void onZeroCount() {}

private:
    std::atomic<int32_t> m_count;
};

class ScopedLock {
public:
    ScopedLock(const void* owner, sc_mutex* mutex) : m_owner(owner), m_mutex(mutex), m_locked(false)
    {
        m_mutex->lock();
        m_locked = true;
    }
    ~ScopedLock()
    {
        if (m_locked)
            m_mutex->unlock();
        m_owner = nullptr;
    }

    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    const void* m_owner;
    sc_mutex* m_mutex;
    bool m_locked;
};

}  // namespace Subscribe
}  // namespace Zolva
