// Zolva2ProtocolCompact::IOverlayCustomInfoCompact
// ("Zolva2ProtocolCompact::OverlayCustomInfoCompact"): custom text drawn on
// a channel's picture (0x61): a channel title with three parameter bytes,
// or a backup title. No component of this device implements it, so every
// lookup comes back empty; entries a compact leaves alone set the last
// error 0x10030010 and answer false.
#pragma once

#include <cstdint>

#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

// The title of one channel as the request carries it.
struct OverlayTitle {
    uint8_t channel = 0;
    // Request bytes 16, 20 and 24, whose meaning is the compact's.
    uint8_t params[3] = {};
    // The request's extension (not ended by a zero byte) and its length.
    const uint8_t* text = nullptr;
    uint32_t textLength = 0;
};

class IOverlayCustomInfoCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::OverlayCustomInfoCompact"; }

    virtual bool setTitle(const OverlayTitle& /*title*/) { return compactNotImplemented(); }
    // text: at most 1023 bytes, ended by a zero byte.
    virtual bool setBackupTitle(const char* /*text*/, int32_t /*channel*/) { return compactNotImplemented(); }
    VL_COMPACT_RESERVED_3_TO_9
    VL_COMPACT_RESERVED_10_TO_32
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
