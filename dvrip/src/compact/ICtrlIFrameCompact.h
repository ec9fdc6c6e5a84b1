// Zolva2ProtocolCompact::ICtrlIFrameCompact ("Zolva2ProtocolCompact::ICtrlIFrameCompact"): a forced I-frame on a channel's stream (0x80); the record holds the channel and the stream.
// Entries a compact leaves alone set the last error 0x10030010 and answer
// false.
#pragma once

#include <cstdint>

#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

class ICtrlIFrameCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::ICtrlIFrameCompact"; }

    virtual bool ctrlIFrame(const uint8_t* /*record*/) { return compactNotImplemented(); }
    VL_COMPACT_RESERVED_2_TO_32
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
