// Zolva2ProtocolCompact::ITimeManagerCompact
// ("Zolva2ProtocolCompact::TimeManagerCompact"): the device time (0x24), set
// through the client of the login that asks. Entries a compact leaves alone
// set the last error 0x10030010 and answer false.
#pragma once

#include <cstdint>

#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Infra {
class CTime;
}

namespace Zolva2ProtocolCompact {

class ITimeManagerCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::TimeManagerCompact"; }

    virtual bool setSystemTime(const Infra::CTime& /*time*/) { return compactNotImplemented(); }
    virtual bool acceptTimeRequest(int32_t /*unused*/) { return compactNotImplemented(); }
    virtual bool reserved3() { return compactNotImplemented(); }
    virtual bool reserved4() { return compactNotImplemented(); }
    virtual bool reserved5() { return compactNotImplemented(); }
    virtual bool reserved6() { return compactNotImplemented(); }
    virtual bool reserved7() { return compactNotImplemented(); }
    virtual bool reserved8() { return compactNotImplemented(); }
    virtual bool reserved9() { return compactNotImplemented(); }
    virtual bool reserved10() { return compactNotImplemented(); }
    virtual bool reserved11() { return compactNotImplemented(); }
    virtual bool reserved12() { return compactNotImplemented(); }
    virtual bool reserved13() { return compactNotImplemented(); }
    virtual bool reserved14() { return compactNotImplemented(); }
    virtual bool reserved15() { return compactNotImplemented(); }
    virtual bool reserved16() { return compactNotImplemented(); }
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
