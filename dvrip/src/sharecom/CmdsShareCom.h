// CmdsShareCom: a client's use of the device's serial ports (0x20): set a
// port's line, write to it, have what it reads sent back, read its state.
// Each request goes to the serial-port compact of (port type index, port);
// only set port and port information are answered, with a result byte.
// The send-back of a port is one CSendShareCommData, kept from switching
// it on until switching it off or the end of the connection.
//
// One per connection, made on its first 0x20 and deleted with it; runs on
// the DVRIP service thread. The multi-port switch of the product is read
// once, when it is made.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "dvrip/src/core/CommandOperation.h"
#include "dvrip/src/compact/IShareCommCompact.h"
#include "infra/component/ComPtr.h"

namespace Zolva {
namespace DVRIP {

class CSendShareCommData;

class CmdsShareCom : public CCommandOperation {
public:
    enum SubOperation : uint8_t { opSetPort = 1, opWrite = 2, opSendBack = 3, opInformation = 5 };

    explicit CmdsShareCom(conn* c);
    ~CmdsShareCom() override;

    int OnOpStCheckAuthority() override;
    int OnOpStOnCommand() override;

    // The line of a set-port request (header bytes 8 and 10..13): false,
    // with the printed line, for a port type outside 1..2, a baud code
    // outside 1..8, data bits outside 4..8 or a parity the port type lacks
    // (1..5 on type 1, 1..3 on type 2).
    static bool parseShareCommConfig(const uint8_t* header, Zolva2ProtocolCompact::CommAttribute& line);
    // The port information text; false (with the printed line) when an
    // enabled port's line is out of range.
    static bool parseShareCommInfo(uint8_t enabled, const Zolva2ProtocolCompact::CommAttribute& line,
                                   std::string& text);

private:
    void OnOpStSetCom();
    void OnOpStSendData2Com();
    void OnOpStSendBackComData();
    void OnOpStGetComInfo();
    Component::TComPtr<Zolva2ProtocolCompact::IShareCommCompact> shareComm(uint32_t portTypeIndex, uint32_t port);
    // The port a request for this port type (1 or 2) names.
    uint32_t portOf(uint8_t portType) const;
    void reply(uint8_t sub, uint8_t byte8, uint8_t result, uint8_t byte15, const std::string& text = std::string());
    // Removes the sender's callback and lets it go.
    void releaseSender(CSendShareCommData* sender);

    std::map<uint32_t, CSendShareCommData*> m_senders;
    const uint8_t m_multiCom;
};

COperation* makeShareCom(conn* c);

}  // namespace DVRIP
}  // namespace Zolva
