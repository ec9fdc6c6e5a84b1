// CSPSmartPtr: a shared pointer whose counts live in one process-wide table
// keyed by the object's address, so two smart pointers made from the same
// raw pointer share one count instead of deleting the object twice. The
// last release deletes the object through its virtual destructor.
//
// The table is guarded by its own lock; one smart pointer object is used by
// one thread at a time (copies may live on different threads).
#pragma once

namespace Zolva {
namespace StreamParser {

namespace SPRefTable {
// Adds one reference to p (null is never counted).
void addRef(const void* p);
// Drops one reference; true when it was the last, so the caller deletes
// the object. A pointer not in the table is ignored (false).
bool release(const void* p);
// References held on p; 0 when it is not in the table.
int useCount(const void* p);
} // namespace SPRefTable

template <class T>
class CSPSmartPtr {
public:
    CSPSmartPtr() = default;
    explicit CSPSmartPtr(T* p) : m_p(p) { SPRefTable::addRef(m_p); }
    CSPSmartPtr(const CSPSmartPtr& other) : m_p(other.m_p) { SPRefTable::addRef(m_p); }
    ~CSPSmartPtr() { drop(); }

    CSPSmartPtr& operator=(const CSPSmartPtr& other)
    {
        if (this != &other) {
            // Count the new object first: both may be the same object.
            SPRefTable::addRef(other.m_p);
            drop();
            m_p = other.m_p;
        }
        return *this;
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    int useCount() const { return SPRefTable::useCount(m_p); }

private:
    void drop()
    {
        if (m_p && SPRefTable::release(m_p))
            delete m_p;
        m_p = nullptr;
    }

    T* m_p = nullptr;
};

} // namespace StreamParser
} // namespace Zolva
