// Zolva2ProtocolCompact::INetAlarmInputCompact ("Zolva2ProtocolCompact::INetAlarmInputCompact"): the network alarm inputs (0x1A): one state byte per input.
// Entries a compact leaves alone set the last error 0x10030010 and answer
// false.
#pragma once

#include <cstdint>

#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

class INetAlarmInputCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::INetAlarmInputCompact"; }

    virtual bool setNetAlarmInput(const uint8_t* /*states*/, uint32_t /*length*/) { return compactNotImplemented(); }
    VL_COMPACT_RESERVED_2_TO_32
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
