// CShareCommCompact: one serial port lent to a client (0x20). Keeps the
// port's line attributes in the configuration (entry `port` of "Comm", or
// entry 0 of "Ptz" for an RS-485 port while the product has no multi-port
// switch "ShareComConfig"."multiCom"."Enable") and moves data through the
// serial port component (Comm::IDevCommPort).
//
// One compact per port number for the process's life (its destroy does
// nothing); the port type of the first request for a port sticks. Runs on
// the DVRIP service thread.
#pragma once

#include "dvrip/src/compact/IShareCommCompact.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {

class CShareCommCompact : public Zolva2ProtocolCompact::IShareCommCompact {
public:
    enum PortType : uint32_t { rs232 = 0, rs485 = 1 };

    CShareCommCompact(uint32_t portType, uint32_t port);

    void destroy() override {}
    Infra::CVersion getVersion() override;

    // Writes the attributes into the port's entry; false for a code out of
    // range, a missing entry, or when the configuration refuses the change.
    bool setCommConfig(Zolva2ProtocolCompact::CommAttribute attribute) override;
    bool writeCommData(const uint8_t* data, int32_t length) override;
    bool setCommDataProc(bool attach, DataProc proc) override;
    bool setRecordCommData(int32_t value) override;
    bool queryCommStatesAndAttributes(uint8_t& attached, Zolva2ProtocolCompact::CommAttribute& attribute) override;

    // The number of the serial port component that serves this port.
    uint32_t findDevCommPort();

    uint32_t port() const { return m_uPort; }
    uint32_t portType() const { return m_uPortType; }
    bool multiCom() const { return m_multiCom; }

private:
    bool isRs485() const { return m_uPortType == rs485; }
    // The table that holds this port's entry, and the entry's index.
    const char* tableName() const;
    uint32_t entryIndex() const;
    // The stored table; false (with the printed line) when it has no entry
    // for this port.
    bool loadTable(Json::Value& table, const char* function);

    uint32_t m_uPort;
    uint32_t m_uPortType;
    bool m_multiCom;
    bool m_attached;
};

// The baud rate of a DVRIP baud code 1..8; 0 for any other code.
uint32_t shareCommBaudRate(uint8_t code);

// The product's multi-port switch ("ShareComConfig"."multiCom"."Enable",
// a boolean); false when the box or the entry is missing.
bool shareCommMultiPort();

// Constructs the factory once (registered as
// "Zolva2ProtocolCompact::ShareCommCompact" for "Local").
void initShareCommFactory();

}  // namespace DVRIP
}  // namespace Zolva
