// Zolva2ProtocolCompact::IControlDeviceCompact ("Zolva2ProtocolCompact::ControlDeviceCompact"): device control (0x60) by operation type.
// Entries a compact leaves alone set the last error 0x10030010 and answer
// false.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

// The address record of modifyIpByBroadcast: zero-terminated texts at
// these byte offsets, each within its width.
struct AddressRecordLayout {
    static constexpr size_t size = 512;
    static constexpr size_t ipOffset = 0, ipWidth = 64;
    static constexpr size_t maskOffset = 64, maskWidth = 32;
    static constexpr size_t gatewayOffset = 96, gatewayWidth = 32;
    static constexpr size_t macOffset = 128, macWidth = 64;
    static constexpr size_t typeOffset = 192, typeWidth = 320;
};

class IControlDeviceCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::ControlDeviceCompact"; }

    virtual bool restoreConfig(int32_t /*group*/, int32_t* /*restartFlag*/) { return compactNotImplemented(); }
    virtual bool ctrlHdd(int32_t /*operation*/, int32_t /*disk*/, const uint8_t* /*extension*/) { return compactNotImplemented(); }
    virtual bool reboot() { return compactNotImplemented(); }
    virtual bool shutdown() { return compactNotImplemented(); }
    virtual bool clearLog(int32_t /*unused*/) { return compactNotImplemented(); }
    virtual bool syncNTPTime() { return compactNotImplemented(); }
    virtual bool setSplitMode(const int32_t* /*modes*/) { return compactNotImplemented(); }
    virtual bool modifyIpByBroadcast(const uint8_t* /*record*/) { return compactNotImplemented(); }
    virtual bool trafficManualSnap(const uint8_t* /*record*/) { return compactNotImplemented(); }
    VL_COMPACT_RESERVED_10_TO_32
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
