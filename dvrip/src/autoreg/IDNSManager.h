// NetProtocol::IDNSManager ("NetProtocol::DNSManager"): name lookups of the
// device. No component of this device implements it; callers look it up
// and take their failure path when it is missing. Only the operations that
// callers here use are declared.
#pragma once

#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace NetProtocol {

class IDNSManager : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "NetProtocol::DNSManager"; }

    // (host name, family 0 IPv4 or 1 IPv6, address text out, time-out in ms,
    // two option words) -> false when the name has no address.
    virtual bool getAddrInfo(const char* name, int family, std::string& ip, int timeoutMs, int option1,
                             int option2) = 0;
};

} // namespace NetProtocol
} // namespace Zolva
