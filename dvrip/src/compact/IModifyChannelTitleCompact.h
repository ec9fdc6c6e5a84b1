// Zolva2ProtocolCompact::IModifyChannelTitleCompact
// ("Zolva2ProtocolCompact::IModifyChannelTitleCompact"): the channel titles
// (0xC6), one text per channel from channel 0. Entries a compact leaves
// alone set the last error 0x10030010 and answer false.
#pragma once

#include <string>
#include <vector>

#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

class IModifyChannelTitleCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::IModifyChannelTitleCompact"; }

    virtual bool modifyChannelTitle(const std::vector<std::string>& /*titles*/) { return compactNotImplemented(); }
    VL_COMPACT_RESERVED_2_TO_32
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
