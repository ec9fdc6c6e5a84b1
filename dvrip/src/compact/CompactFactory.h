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
