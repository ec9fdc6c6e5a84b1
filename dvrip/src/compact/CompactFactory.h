// What every DVRIP compact shares: the default body of an operation that a
// compact does not implement, and the factory of a compact held by one
// static object (the "static" instance style).
//
// A factory registers itself for the client type "Local" under its
// interface's class-id string when it is constructed and unregisters when
// it is destroyed. The compact module's initialiser constructs each
// factory once (initCompactFactories).
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

// Sets the last error 0x10030010 ("not implemented") and answers false.
bool compactNotImplemented();

// The unused entries at the end of a compact interface's table, which
// every compact interface has up to entry 32. Each answers "not implemented".
#define VL_COMPACT_RESERVED_10_TO_32 \
    virtual bool reserved10() { return compactNotImplemented(); } \
    virtual bool reserved11() { return compactNotImplemented(); } \
    virtual bool reserved12() { return compactNotImplemented(); } \
    virtual bool reserved13() { return compactNotImplemented(); } \
    virtual bool reserved14() { return compactNotImplemented(); } \
    virtual bool reserved15() { return compactNotImplemented(); } \
    virtual bool reserved16() { return compactNotImplemented(); } \
    virtual bool reserved17() { return compactNotImplemented(); } \
    virtual bool reserved18() { return compactNotImplemented(); } \
    virtual bool reserved19() { return compactNotImplemented(); } \
    virtual bool reserved20() { return compactNotImplemented(); } \
    virtual bool reserved21() { return compactNotImplemented(); } \
    virtual bool reserved22() { return compactNotImplemented(); } \
    virtual bool reserved23() { return compactNotImplemented(); } \
    virtual bool reserved24() { return compactNotImplemented(); } \
    virtual bool reserved25() { return compactNotImplemented(); } \
    virtual bool reserved26() { return compactNotImplemented(); } \
    virtual bool reserved27() { return compactNotImplemented(); } \
    virtual bool reserved28() { return compactNotImplemented(); } \
    virtual bool reserved29() { return compactNotImplemented(); } \
    virtual bool reserved30() { return compactNotImplemented(); } \
    virtual bool reserved31() { return compactNotImplemented(); } \
    virtual bool reserved32() { return compactNotImplemented(); }

#define VL_COMPACT_RESERVED_2_TO_32 \
    virtual bool reserved2() { return compactNotImplemented(); } \
    virtual bool reserved3() { return compactNotImplemented(); } \
    virtual bool reserved4() { return compactNotImplemented(); } \
    virtual bool reserved5() { return compactNotImplemented(); } \
    virtual bool reserved6() { return compactNotImplemented(); } \
    virtual bool reserved7() { return compactNotImplemented(); } \
    virtual bool reserved8() { return compactNotImplemented(); } \
    virtual bool reserved9() { return compactNotImplemented(); } \
    VL_COMPACT_RESERVED_10_TO_32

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

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
