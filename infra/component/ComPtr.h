// TComPtr<T>: the counted interface pointer in which callers hold components.
//
// Owns one reference on the interface and one on the client through which
// it was reached (either may be null). Every call through operator-> makes
// that client the calling thread's current client. A value type without
// locking: one pointer object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "infra/component/Unknown.h"

namespace Zolva {
namespace Component {

class IClient;

namespace Detail {
// Reference operations on a client that need no complete IClient here.
int32_t addRefClient(IClient* client);
int32_t releaseClient(IClient* client);
bool setCurrentClient(IClient* client);
[[noreturn]] void comPtrEmptyCall(const char* function);
}  // namespace Detail

template <class T>
class TComPtr {
public:
    TComPtr() : m_ptr(nullptr), m_client(nullptr) {}
    TComPtr(std::nullptr_t) : m_ptr(nullptr), m_client(nullptr) {}

    // Adopts one reference to each that the caller already holds.
    TComPtr(T* p, IClient* client) : m_ptr(p), m_client(client) {}

    // Adopts the caller's references and narrows the object to T by a
    // run-time type check. An object that is not a T leaves the pointer
    // empty; its reference is given back rather than leaked.
    template <class U>
        requires(std::is_same_v<U, IUnknown> && !std::is_same_v<T, IUnknown>)
    TComPtr(U* object, IClient* client) : m_ptr(nullptr), m_client(client)
    {
        if (object) {
            m_ptr = dynamic_cast<T*>(object);
            if (!m_ptr)
                Detail::releaseUnknown(object);
        }
    }

    TComPtr(const TComPtr& other) : m_ptr(other.m_ptr), m_client(other.m_client)
    {
        Detail::addRefUnknown(m_ptr);
        Detail::addRefClient(m_client);
    }

    ~TComPtr()
    {
        Detail::releaseUnknown(m_ptr);
        Detail::releaseClient(m_client);
    }

    TComPtr& operator=(const TComPtr& other)
    {
        if (this == &other)
            return *this;
        // New references first, so a pointer to the same component never
        // passes through count 0.
        TComPtr copy(other);
        swap(copy);
        return *this;
    }

    void swap(TComPtr& other)
    {
        if (this == &other)
            return;
        std::swap(m_ptr, other.m_ptr);
        std::swap(m_client, other.m_client);
    }

    // Becomes (p, no client), adopting one reference to p.
    void reset(T* p)
    {
        TComPtr temp(p, nullptr);
        swap(temp);
    }

    T* operator->() const
    {
        if (m_client)
            Detail::setCurrentClient(m_client);
        if (m_ptr == nullptr)
            Detail::comPtrEmptyCall(__PRETTY_FUNCTION__);
        return m_ptr;
    }

    T* get() const { return m_ptr; }
    IClient* getClient() const { return m_client; }
    explicit operator bool() const { return m_ptr != nullptr; }
    bool operator!() const { return m_ptr == nullptr; }

private:
    T* m_ptr;
    IClient* m_client;
};

template <class T>
T* get_pointer(const TComPtr<T>& p)
{
    return p.get();
}

}  // namespace Component
}  // namespace Zolva
