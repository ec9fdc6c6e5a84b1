// Zolva2ProtocolCompact::IQueryWorkStateCompact
// ("Zolva2ProtocolCompact::IQueryWorkStateCompact"): the device's working
// state for the sub-types of 0xA1: recording and event states per channel,
// the mobile network, iSCSI targets and the device behind a remote channel.
// Entries a compact leaves alone set the last error 0x10030010 and answer
// false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

// The device behind a remote channel; texts end where the caller's zeroing
// ends them.
struct RemoteDeviceInfo {
    int32_t channel;
    char state[12];        // "Connected" or "Unconnect"
    char deviceType[32];
    char name[96];         // at most 63 characters are filled
    char serialNo[32];
    int32_t poePort;
    int32_t videoInputChannels;
    int32_t audioInputChannels;
    int32_t alarmOutChannels;
};

class IQueryWorkStateCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::IQueryWorkStateCompact"; }

    // The entries the handler calls for sub-types 3 and 4, which this device
    // does not answer.
    virtual bool reserved1(uint8_t* /*buffer*/, uint32_t& /*length*/) { return compactNotImplemented(); }
    virtual bool reserved2(uint8_t* /*buffer*/, uint32_t& /*length*/) { return compactNotImplemented(); }
    // One byte per channel (2, 1, 0 for the record modes 0, 1, 2); length:
    // the buffer's size in, the channel count out.
    virtual bool getRecordState(uint8_t* /*buffer*/, uint32_t& /*length*/) { return compactNotImplemented(); }
    // One byte per channel (at most 1024) into a buffer of 1024 bytes;
    // length: out only.
    virtual bool getEventState(uint8_t* /*buffer*/, uint32_t& /*length*/) { return compactNotImplemented(); }
    // buffer: 64 bytes the caller zeroed; bytes 0..4 the signal strengths,
    // from byte 8 the network name.
    virtual bool getMobileNetInfo(const void* /*request*/, uint8_t* /*buffer*/) { return compactNotImplemented(); }
    // As getRecordState for the extra stream.
    virtual bool getExtraRecordState(uint8_t* /*buffer*/, uint32_t& /*length*/) { return compactNotImplemented(); }
    // Appends the name of every target.
    virtual bool getISCSITargets(std::vector<std::string>& /*names*/) { return compactNotImplemented(); }
    // info: zeroed by the caller.
    virtual bool getRemoteDeviceInfo(int32_t /*channel*/, RemoteDeviceInfo& /*info*/) { return compactNotImplemented(); }
    VL_COMPACT_RESERVED_9_TO_9
    VL_COMPACT_RESERVED_10_TO_32
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
