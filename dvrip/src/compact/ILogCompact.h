// Zolva2ProtocolCompact::ILogCompact ("Zolva2ProtocolCompact::ILogCompact"):
// a log search of the compact layer, which the DVRIP log query prefers to
// the device log when one is there. No component of this device implements
// it: every lookup fails. Entries a compact leaves alone set the last error
// 0x10030010 and answer false.
#pragma once

#include <cstdint>

#include "dvrip/src/compact/CompactFactory.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Zolva2ProtocolCompact {

// What a search asks for; zeroed by the caller.
struct LogSearch {
    int32_t type;
    char user[64];       // at most 63 characters and a zero
    int64_t startTime;   // seconds since 1970 of the local time
    int64_t endTime;
    int32_t firstRecord;
};

class ILogCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::ILogCompact"; }

    // token: the search's, for the two calls below.
    virtual bool startFind(const LogSearch& /*search*/, int32_t& /*token*/) { return compactNotImplemented(); }
    // Up to `count` items of the search appended to `items`.
    virtual bool doFind(int32_t /*token*/, int32_t /*count*/, Json::Value& /*items*/)
    {
        return compactNotImplemented();
    }
    virtual bool stopFind(int32_t /*token*/) { return compactNotImplemented(); }
    VL_COMPACT_RESERVED_4_TO_9
    VL_COMPACT_RESERVED_10_TO_32
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
