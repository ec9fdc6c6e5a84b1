// Zolva2ProtocolCompact::IScreenSplitCompact ("Zolva2ProtocolCompact::IScreenSplitCompact"): the screen split (0x17); the record holds the split mode and the sub-mode.
// Entries a compact leaves alone set the last error 0x10030010 and answer
// false.
#pragma once

#include <cstdint>

#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

class IScreenSplitCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::IScreenSplitCompact"; }

    virtual bool setScreenSplit(const uint8_t* /*record*/) { return compactNotImplemented(); }
    virtual bool reserved2() { return compactNotImplemented(); }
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
    virtual bool reserved17() { return compactNotImplemented(); }
    virtual bool reserved18() { return compactNotImplemented(); }
    virtual bool reserved19() { return compactNotImplemented(); }
    virtual bool reserved20() { return compactNotImplemented(); }
    virtual bool reserved21() { return compactNotImplemented(); }
    virtual bool reserved22() { return compactNotImplemented(); }
    virtual bool reserved23() { return compactNotImplemented(); }
    virtual bool reserved24() { return compactNotImplemented(); }
    virtual bool reserved25() { return compactNotImplemented(); }
    virtual bool reserved26() { return compactNotImplemented(); }
    virtual bool reserved27() { return compactNotImplemented(); }
    virtual bool reserved28() { return compactNotImplemented(); }
    virtual bool reserved29() { return compactNotImplemented(); }
    virtual bool reserved30() { return compactNotImplemented(); }
    virtual bool reserved31() { return compactNotImplemented(); }
    virtual bool reserved32() { return compactNotImplemented(); }
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
