// TMsgQue<T>: a bounded queue with priority levels. Level L-1 is the
// highest; the list runs from the highest level to the lowest and is first
// in, first out within a level. Producers never block: a full queue refuses
// the message. Thread-safe (one mutex and a counting semaphore).
#pragma once

#include <cstddef>
#include <iterator>
#include <list>
#include <vector>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/Semaphore.h"

namespace Zolva {
namespace Utils {

template <class T>
class TMsgQue {
public:
    // Room for `size` messages at `levels` priority levels.
    explicit TMsgQue(size_t size = 1024, int levels = 1)
        : m_sem(0), m_max(size), m_levels(levels > 0 ? levels : 1), m_insert(m_levels, m_list.end())
    {
    }
    TMsgQue(const TMsgQue&) = delete;
    TMsgQue& operator=(const TMsgQue&) = delete;

    // False for a priority outside 0..L-1 or a full queue.
    bool sendMessage(const T& message, int priority = 0)
    {
        if (priority < 0 || priority >= m_levels) {
            return false;
        }
        {
            Infra::CGuard guard(m_mutex);
            if (m_list.size() >= m_max) {
                return false;
            }
            const typename std::list<T>::iterator old = m_insert[static_cast<size_t>(priority)];
            const typename std::list<T>::iterator added = m_list.insert(old, message);
            // The level's own point stays behind the new message (first in,
            // first out); higher levels that ended where it ended now insert
            // before it.
            for (int level = priority + 1; level < m_levels; ++level) {
                if (m_insert[static_cast<size_t>(level)] != old) {
                    break;
                }
                m_insert[static_cast<size_t>(level)] = added;
            }
        }
        m_sem.post();
        return true;
    }

    // Copies the front message out. With `wait` it blocks until one is
    // there, else it answers false at once on an empty queue. Without `pop`
    // the message stays (a peek).
    bool recvMessage(T& message, bool wait = true, bool pop = true)
    {
        if (wait ? m_sem.pend() != 0 : m_sem.tryPend() != 0) {
            return false;
        }
        return take(message, pop);
    }

    // As recvMessage, waiting at most `timeoutMs`.
    bool recvMessage(T& message, unsigned int timeoutMs, bool pop)
    {
        if (m_sem.pend(timeoutMs) != 0) {
            return false;
        }
        return take(message, pop);
    }

    size_t size()
    {
        Infra::CGuard guard(m_mutex);
        return m_list.size();
    }

private:
    bool take(T& message, bool pop)
    {
        {
            Infra::CGuard guard(m_mutex);
            const typename std::list<T>::iterator front = m_list.begin();
            message = *front;
            if (pop) {
                // Levels whose insertion point is the front element now
                // insert before its successor.
                for (int level = m_levels - 1; level >= 0; --level) {
                    if (m_insert[static_cast<size_t>(level)] != front) {
                        break;
                    }
                    m_insert[static_cast<size_t>(level)] = std::next(front);
                }
                m_list.erase(front);
                return true;
            }
        }
        m_sem.post();
        return true;
    }

    std::list<T> m_list;
    Infra::CMutex m_mutex;
    Infra::CSemaphore m_sem;
    size_t m_max;
    int m_levels;
    std::vector<typename std::list<T>::iterator> m_insert;
};

} // namespace Utils
} // namespace Zolva
