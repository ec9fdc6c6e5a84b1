// TObjectContainer: the live component objects of one multi-object RPC
// service, each named towards the client by its object id, the component
// framework's 32-bit serial of the object (never its address).
//
// Holds one counted reference per entry; thread-safe under its own mutex.
#pragma once

#include <cstdint>
#include <list>

#include "infra/component/ComPtr.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace RPCServer {

// The id a peer sees for a held component; 0 for none.
template <class T>
uint32_t objectIdOf(const Component::TComPtr<T>& p)
{
    return p ? Component::getObjectId(p.get()) : 0;
}

template <class T>
class TObjectContainer {
public:
    typedef Component::TComPtr<T> Pointer;

    // Appends the object (no duplicate test) and answers its id; 0 for an
    // empty pointer, which is not stored.
    uint32_t add(const Pointer& p)
    {
        if (!p)
            return 0;
        Infra::CGuard guard(m_mutex);
        m_objects.push_back(p);
        return objectIdOf(p);
    }

    // A copy of the first entry with that id, empty when none.
    Pointer find(uint32_t id)
    {
        Infra::CGuard guard(m_mutex);
        for (const Pointer& p : m_objects)
            if (id != 0 && objectIdOf(p) == id)
                return p;
        return Pointer();
    }

    // Removes the first entry with that id.
    bool remove(uint32_t id)
    {
        Pointer dropped;  // released after the mutex is left
        {
            Infra::CGuard guard(m_mutex);
            for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
                if (id != 0 && objectIdOf(*it) == id) {
                    dropped = *it;
                    m_objects.erase(it);
                    return true;
                }
            }
        }
        return false;
    }

    size_t size()
    {
        Infra::CGuard guard(m_mutex);
        return m_objects.size();
    }

    // A copy of the entry at `position` (creation order), empty beyond the end.
    Pointer at(size_t position)
    {
        Infra::CGuard guard(m_mutex);
        for (const Pointer& p : m_objects)
            if (position-- == 0)
                return p;
        return Pointer();
    }

private:
    Infra::CMutex m_mutex;
    std::list<Pointer> m_objects;
};

} // namespace RPCServer
} // namespace Zolva
