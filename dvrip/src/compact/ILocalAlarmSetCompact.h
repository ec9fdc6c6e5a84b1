// Zolva2ProtocolCompact::ILocalAlarmSetCompact
// ("Zolva2ProtocolCompact::ILocalAlarmSetCompact"): the local alarm inputs
// and outputs (0x23): one state byte per input or output, `count` the
// entries the caller offers, and on success the entries handled. Entries a compact leaves alone set the last
// error 0x10030010 and answer false.
#pragma once

#include <cstdint>

#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

class ILocalAlarmSetCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::ILocalAlarmSetCompact"; }

    virtual bool getAlarmInEnable(uint8_t* /*states*/, int32_t& /*count*/) { return compactNotImplemented(); }
    // hasOutputs: 1 when the device has alarm outputs.
    virtual bool getAlarmOutState(uint8_t* /*states*/, int32_t& /*count*/, uint8_t& /*hasOutputs*/)
    {
        return compactNotImplemented();
    }
    virtual bool setAlarmInEnable(const uint8_t* /*states*/, int32_t& /*count*/) { return compactNotImplemented(); }
    virtual bool setAlarmOutState(const uint8_t* /*states*/, int32_t& /*count*/) { return compactNotImplemented(); }
    virtual bool getAlarmOutMode(uint8_t* /*modes*/, int32_t& /*count*/) { return compactNotImplemented(); }
    virtual bool setAlarmOutMode(const uint8_t* /*modes*/, int32_t& /*count*/) { return compactNotImplemented(); }
    VL_COMPACT_RESERVED_7_TO_9
    VL_COMPACT_RESERVED_10_TO_32
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
