// Zolva2ProtocolCompact::IQueryConfigCompact ("QueryConfigCompact"): the
// reads of the configuration types that a compact serves, the extra
// capture (type 12) and the video matrix (type 30). No component of this
// device implements it, so a lookup finds nothing and both types answer
// "not valid".
#pragma once

#include <cstdint>
#include <vector>

#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

class IQueryConfigCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "QueryConfigCompact"; }

    // The 32-byte extra-capture record.
    virtual bool queryExCapture(uint8_t* /*record32*/) { return compactNotImplemented(); }
    // The video-matrix bytes, as long as the compact makes them.
    virtual bool queryVideoMatrix(std::vector<uint8_t>& /*bytes*/) { return compactNotImplemented(); }
    VL_COMPACT_RESERVED_3_TO_9
    VL_COMPACT_RESERVED_10_TO_32
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
