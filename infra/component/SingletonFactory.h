// Keyed singleton factories: one object per key instead of one per process.
//
// TSingletonFactory<Tag, T, Key>::create returns the listed T made with an
// equal key, with one more reference, or makes and lists a new one. An
// object leaves the Tag's table when its last reference is released, so
// the next request for its key makes a new object. T derives from IUnknown,
// has a constructor taking the Key by constant reference and a member
// `key()` returning the key it was made with; Key has operator==.
#pragma once

#include <new>

#include "infra/component/ObjectTable.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Assert.h"

namespace Zolva {
namespace Component {

namespace Detail {

template <class T, class Key>
class key_wrapper : public key_base {
public:
    explicit key_wrapper(const Key& key) : m_key(key) {}

    bool same_as(IUnknown* object) const override
    {
        T* typed = dynamic_cast<T*>(object);
        ZOLVA_ASSERT(dynamic_cast<T*>(object));
        return typed->key() == m_key;
    }

private:
    Key m_key;
};

}  // namespace Detail

template <class Tag, class T, class Key>
class TSingletonFactory {
public:
    typedef T object_type;

    // The object carries one reference for the caller, or null when it
    // could not be made. T's constructor runs under the table's lock.
    static T* create(const Key& key)
    {
        Detail::CObjectTable& t = table();
        t.lock();
        Detail::key_wrapper<T, Key> wanted(key);
        IUnknown* obj = t.find(wanted);
        if (!obj) {
            obj = new (std::nothrow) T(key);
            if (obj)
                t.add(obj);
        }
        t.unlock();
        if (!obj)
            return nullptr;
        object_type* typed = dynamic_cast<object_type*>(obj);
        ZOLVA_ASSERT(typed != nullptr);
        return typed;
    }

    TSingletonFactory() = delete;

private:
    // Created on first use (thread-safe local static) and kept until exit;
    // objects still listed at exit are not destroyed.
    static Detail::CObjectTable& table()
    {
        static Detail::CObjectTable* t = new Detail::CObjectTable;
        return *t;
    }
};

}  // namespace Component
}  // namespace Zolva
