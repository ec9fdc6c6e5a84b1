// Zolva2ProtocolCompact::IF5ServiceCompact
// ("Zolva2ProtocolCompact::F5ServiceCompact"): the JSON configuration
// requests of DVRIP command 0xF5, one configuration type and one channel per
// request. Entries a compact leaves alone set the last error 0x10030010 and
// answer false.
#pragma once

#include "dvrip/src/compact/CompactFactory.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Zolva2ProtocolCompact {

class IF5ServiceCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::F5ServiceCompact"; }

    // Serves one parsed request. result: 0 served (true), 1 valid but not
    // served, 2 rejected (both false). reply gains the member named by
    // "Request"."Name" for a served GetConfig and is untouched otherwise;
    // request is never changed.
    virtual bool processRequest(const Json::Value& /*request*/, Json::Value& /*reply*/, int& /*result*/)
    {
        return compactNotImplemented();
    }
    virtual bool reserved2() { return compactNotImplemented(); }
    virtual bool reserved3() { return compactNotImplemented(); }
    virtual bool reserved4() { return compactNotImplemented(); }
    virtual bool reserved5() { return compactNotImplemented(); }
    virtual bool reserved6() { return compactNotImplemented(); }
    virtual bool reserved7() { return compactNotImplemented(); }
    virtual bool reserved8() { return compactNotImplemented(); }
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
