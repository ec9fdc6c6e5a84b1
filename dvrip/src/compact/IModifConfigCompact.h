// Zolva2ProtocolCompact::IModifConfigCompact ("ModifConfigCompact"): the
// changes of the configuration types that a compact serves, the extra
// capture (type 12) and the video matrix (type 30). No component of this
// device implements it, so a lookup finds nothing and both changes answer
// "invalid data".
#pragma once

#include <cstdint>
#include <vector>

#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

class IModifConfigCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "ModifConfigCompact"; }

    // flags: the change's result flags (0x20 data not valid, 0x04 or 0x40
    // not saved, 0x01 or 0x02 restart), preset to 0 by the caller.
    virtual bool modifyExCapture(const uint8_t* /*record32*/, int& /*flags*/) { return compactNotImplemented(); }
    virtual bool modifyVideoMatrix(const std::vector<uint8_t>& /*bytes*/, int& /*flags*/)
    {
        return compactNotImplemented();
    }
    VL_COMPACT_RESERVED_3_TO_9
    VL_COMPACT_RESERVED_10_TO_32
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
