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
    VL_COMPACT_RESERVED_3_TO_9
    VL_COMPACT_RESERVED_10_TO_16
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
