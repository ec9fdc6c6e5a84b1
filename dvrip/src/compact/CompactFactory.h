// What every DVRIP compact shares: the default body of an operation that a
// compact does not implement, and the factories of the three instance
// styles: one static object, one object per key while referenced (keyed),
// one object per integer key for the process's life (map).
//
// A factory registers itself for the client type "Local" under its
// interface's class-id string when it is constructed and unregisters when
// it is destroyed. The compact module's initialiser constructs each
// factory once (initCompactFactories). Handlers look compacts up with the
// channel-aware lookup on behalf of their login (COperation::loginSelection).
#pragma once

#include <map>

#include "infra/component/Factory.h"
#include "infra/component/SingletonFactory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

// Sets the last error 0x10030010 ("not implemented") and answers false.
bool compactNotImplemented();

// The unused entries at the end of a compact interface's table: every
// compact interface has them up to entry 32, the short ones (time, login
// information) up to entry 16. Each answers "not implemented". A family
// whose operations end at entry n - 1 ends its interface with
// VL_COMPACT_RESERVED_<n>_TO_9 (when n is below 10) and then
// VL_COMPACT_RESERVED_10_TO_32 or VL_COMPACT_RESERVED_10_TO_16.
#define VL_COMPACT_ENTRY(n) \
    virtual bool reserved##n() { return compactNotImplemented(); }

#define VL_COMPACT_RESERVED_10_TO_16 \
    VL_COMPACT_ENTRY(10) \
    VL_COMPACT_ENTRY(11) \
    VL_COMPACT_ENTRY(12) \
    VL_COMPACT_ENTRY(13) \
    VL_COMPACT_ENTRY(14) \
    VL_COMPACT_ENTRY(15) \
    VL_COMPACT_ENTRY(16)

#define VL_COMPACT_RESERVED_17_TO_32 \
    VL_COMPACT_ENTRY(17) \
    VL_COMPACT_ENTRY(18) \
    VL_COMPACT_ENTRY(19) \
    VL_COMPACT_ENTRY(20) \
    VL_COMPACT_ENTRY(21) \
    VL_COMPACT_ENTRY(22) \
    VL_COMPACT_ENTRY(23) \
    VL_COMPACT_ENTRY(24) \
    VL_COMPACT_ENTRY(25) \
    VL_COMPACT_ENTRY(26) \
    VL_COMPACT_ENTRY(27) \
    VL_COMPACT_ENTRY(28) \
    VL_COMPACT_ENTRY(29) \
    VL_COMPACT_ENTRY(30) \
    VL_COMPACT_ENTRY(31) \
    VL_COMPACT_ENTRY(32)

#define VL_COMPACT_RESERVED_10_TO_32 VL_COMPACT_RESERVED_10_TO_16 VL_COMPACT_RESERVED_17_TO_32

#define VL_COMPACT_RESERVED_9_TO_9 VL_COMPACT_ENTRY(9)
#define VL_COMPACT_RESERVED_8_TO_9 VL_COMPACT_ENTRY(8) VL_COMPACT_RESERVED_9_TO_9
#define VL_COMPACT_RESERVED_7_TO_9 VL_COMPACT_ENTRY(7) VL_COMPACT_RESERVED_8_TO_9
#define VL_COMPACT_RESERVED_6_TO_9 VL_COMPACT_ENTRY(6) VL_COMPACT_RESERVED_7_TO_9
#define VL_COMPACT_RESERVED_5_TO_9 VL_COMPACT_ENTRY(5) VL_COMPACT_RESERVED_6_TO_9
#define VL_COMPACT_RESERVED_4_TO_9 VL_COMPACT_ENTRY(4) VL_COMPACT_RESERVED_5_TO_9
#define VL_COMPACT_RESERVED_3_TO_9 VL_COMPACT_ENTRY(3) VL_COMPACT_RESERVED_4_TO_9
#define VL_COMPACT_RESERVED_2_TO_9 VL_COMPACT_ENTRY(2) VL_COMPACT_RESERVED_3_TO_9

#define VL_COMPACT_RESERVED_2_TO_32 VL_COMPACT_RESERVED_2_TO_9 VL_COMPACT_RESERVED_10_TO_32

// A factory whose `create` hands out one function-local static compact C
// (whose destroy does nothing) for the interface I.
template <class I, class C>
class TStaticCompactFactory : public I::IFactory {
public:
    TStaticCompactFactory() { this->registerFactory(I::iid()); }
    ~TStaticCompactFactory() override { this->unregisterFactory(I::iid()); }

    const char* clsid() override { return "Local"; }
    Component::IUnknown* create() override
    {
        static C object;
        return &object;
    }
};

// The keyed style: `create(key)` hands out the live compact C made with an
// equal key, or makes one; the last release of a compact removes it from
// the factory's table and ends it (C's destroy deletes it), so the next
// request for that key makes a new one. I::IFactory declares
// `create(Key)`; C is constructed from the key and answers it with `key()`;
// Key has operator==. A family refuses keys by overriding acceptKey.
template <class I, class C, class Key>
class TKeyedCompactFactory : public I::IFactory {
public:
    TKeyedCompactFactory() { this->registerFactory(I::iid()); }
    ~TKeyedCompactFactory() override { this->unregisterFactory(I::iid()); }

    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(Key key) override
    {
        if (!acceptKey(key))
            return nullptr;
        return Component::TSingletonFactory<TKeyedCompactFactory, C, Key>::create(key);
    }

protected:
    virtual bool acceptKey(const Key&) { return true; }
};

// The map style: one compact C per integer key, made by the first request
// for the key and kept until the process ends (C's destroy does nothing).
// The factory's destructor forgets the compacts without deleting them, as
// timers of a compact may still reach it. A family's factory derives from
// this one, implements I::IFactory's `create` with its own arguments, and
// answers with compactFor.
template <class I, class C, class Key = int>
class TMapCompactFactory : public I::IFactory {
public:
    TMapCompactFactory() { this->registerFactory(I::iid()); }
    ~TMapCompactFactory() override { this->unregisterFactory(I::iid()); }

    const char* clsid() override { return "Local"; }

protected:
    // The compact of `key`; without one, `make()` builds it (null: nothing
    // is stored and the request fails). `make` runs under the factory's
    // mutex, so two first requests for one key make one compact.
    template <class Make>
    Component::IUnknown* compactFor(const Key& key, Make make)
    {
        Infra::CGuard guard(m_mutex);
        auto it = m_compacts.find(key);
        if (it != m_compacts.end())
            return it->second;
        C* made = make();
        if (made != nullptr)
            m_compacts.emplace(key, made);
        return made;
    }

private:
    Infra::CMutex m_mutex;
    std::map<Key, C*> m_compacts;
};

// Constructs the factory F once for the process, whichever thread and
// however often a family's initialiser runs; it stays registered until
// exit.
template <class F>
void initCompactFactory()
{
    static F factory;
    (void)factory;
}

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
