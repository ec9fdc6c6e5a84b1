// Zolva2ProtocolCompact::ILoginInfoCompact
// ("Zolva2ProtocolCompact::ILoginInfoCompact"): what the DVRIP login asks of
// the device while it builds its reply: whether a login type is refused and
// the device-type code it announces. Entries a compact leaves alone set the
// last error 0x10030010 and answer false.
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

class ILoginInfoCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::ILoginInfoCompact"; }

    virtual bool getLoginCode(uint8_t& code);
    // True refuses logins of this client login type (request byte 26).
    virtual bool checkLoginRestriction(uint8_t loginType);
    // The DVRIP device type in bits 16..23 and the sub-type in bits 0..7.
    virtual bool getDeviceType(int32_t& code);
    virtual bool reserved4();
    virtual bool reserved5();
    virtual bool reserved6();
    virtual bool reserved7();
    virtual bool reserved8();
    virtual bool reserved9();
    virtual bool reserved10();
    virtual bool reserved11();
    virtual bool reserved12();
    virtual bool reserved13();
    virtual bool reserved14();
    virtual bool reserved15();
    virtual bool reserved16();

    // The login handler's name for checkLoginRestriction.
    bool isLoginTypeRestricted(uint8_t loginType) { return checkLoginRestriction(loginType); }
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
