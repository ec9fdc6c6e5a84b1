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
    VL_COMPACT_RESERVED_2_TO_32
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
