// Zolva2ProtocolCompact::IPtzControlCompact ("Zolva2ProtocolCompact::IPtzControlCompact"): the PTZ head of one channel (0x12); the 540-byte PTZ record.
// Entries a compact leaves alone set the last error 0x10030010 and answer
// false.
#pragma once

#include <cstdint>

#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

class IPtzControlCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create(int channel) = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::IPtzControlCompact"; }

    virtual bool ptzControl(const uint8_t* /*record*/) { return compactNotImplemented(); }
    VL_COMPACT_RESERVED_2_TO_32
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
