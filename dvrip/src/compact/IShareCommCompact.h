// Zolva2ProtocolCompact::IShareCommCompact
// ("Zolva2ProtocolCompact::ShareCommCompact"): one serial port of the device
// lent to a client (0x20): its line attributes, the bytes sent out of it
// and the bytes it reads. Entries a compact leaves alone set the last error
// 0x10030010 and answer false.
#pragma once

#include <cstdint>

#include "app/local/IDevCommPort.h"
#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

// The line attributes in the order of the DVRIP request.
struct CommAttribute {
    uint8_t baudRate;  // 1..8: 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200
    uint8_t dataBits;
    uint8_t stopBits;  // 1 "1"; 2 "1.5" on RS-232, "2" on RS-485; 3 "2"
    uint8_t parity;    // 1 "Odd", 2 "Even", 3 "None", 4 "Mark", 5 "Space"
};

class IShareCommCompact : public Component::IUnknown {
public:
    typedef Comm::IDevCommPort::DataProc DataProc;

    class IFactory : public Component::IFactoryUnknown {
    public:
        // portType: 0 RS-232, 1 RS-485; the first request for a port fixes it.
        virtual Component::IUnknown* create(uint32_t portType, uint32_t port) = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::ShareCommCompact"; }

    virtual bool setCommConfig(CommAttribute /*attribute*/) { return compactNotImplemented(); }
    virtual bool writeCommData(const uint8_t* /*data*/, int32_t /*length*/) { return compactNotImplemented(); }
    // Attaches (true) or detaches (false) the receiver of the port's bytes.
    virtual bool setCommDataProc(bool /*attach*/, DataProc /*proc*/) { return compactNotImplemented(); }
    virtual bool setRecordCommData(int32_t /*value*/) { return compactNotImplemented(); }
    // attached: whether a receiver is attached; the attribute is read only
    // then.
    virtual bool queryCommStatesAndAttributes(uint8_t& /*attached*/, CommAttribute& /*attribute*/)
    {
        return compactNotImplemented();
    }
    VL_COMPACT_RESERVED_6_TO_9
    VL_COMPACT_RESERVED_10_TO_32
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
