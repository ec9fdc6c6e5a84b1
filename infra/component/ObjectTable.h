// Detail::CObjectTable: the objects made by one keyed singleton factory.
//
// Holds no references: an object leaves the table when its last reference
// is released (IUnknown::release removes it under the table's lock).
// Destroying the table neither releases nor destroys what is still listed.
#pragma once

namespace Zolva {
namespace Component {

class IUnknown;

namespace Detail {

// An abstract search key of a keyed singleton factory.
class key_base {
public:
    virtual ~key_base() {}
    virtual bool same_as(IUnknown* object) const = 0;
};

class CObjectTable {
public:
    CObjectTable();
    ~CObjectTable();

    void lock();
    void unlock();

    // The caller holds the lock for add, remove and find.
    void add(IUnknown* object);
    void remove(IUnknown* object);
    // First listed object (in order of insertion) the key accepts, with one
    // reference added for the caller; null when none matches.
    IUnknown* find(const key_base& key);

    CObjectTable(const CObjectTable&) = delete;
    CObjectTable& operator=(const CObjectTable&) = delete;

private:
    struct Internal;
    Internal* m_internal;
};

}  // namespace Detail
}  // namespace Component
}  // namespace Zolva
