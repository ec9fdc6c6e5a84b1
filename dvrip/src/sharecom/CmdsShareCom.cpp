#include "dvrip/src/sharecom/CmdsShareCom.h"

#include <cstdio>
#include <vector>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/ShareCommCompact.h"
#include "dvrip/src/sharecom/SendShareCommData.h"
#include "infra/component/ChannelComponent.h"

namespace Zolva {
namespace DVRIP {

using Zolva2ProtocolCompact::CommAttribute;
using Zolva2ProtocolCompact::IShareCommCompact;

namespace {

constexpr uint8_t kCommand = 0x20;

enum Result : uint8_t { resultDone = 0, resultFailed = 1, resultNoRight = 2 };

// Port types 1 (RS-232) and 2 (RS-485); any other is printed.
bool validPortType(uint8_t type, const char* function)
{
    if (type == 1 || type == 2)
        return true;
    DVRIP_WARN("%s::%s:%d uPortType is invalid!\n", __FILE__, function, __LINE__);
    return false;
}

}  // namespace

COperation* makeShareCom(conn* c)
{
    return new CmdsShareCom(c);
}

CmdsShareCom::CmdsShareCom(conn* c) : m_multiCom(shareCommMultiPort() ? 1 : 0)
{
    m_OprConn = c;
}

CmdsShareCom::~CmdsShareCom()
{
    for (auto& entry : m_senders)
        releaseSender(entry.second);
    m_senders.clear();
}

int CmdsShareCom::OnOpStCheckAuthority()
{
    m_state = stateAllowed;
    if (requestAllowed())
        return m_state;
    logRefused();
    m_state = stateFinished;
    const uint8_t sub = m_pDVRIPHead[9];
    reply(sub, sub == opSetPort ? 0 : 1, resultNoRight, m_multiCom ? m_pDVRIPHead[8] : 0);
    return m_state;
}

int CmdsShareCom::OnOpStOnCommand()
{
    m_state = stateFinished;
    switch (m_pDVRIPHead[9]) {
    case opSetPort:
        OnOpStSetCom();
        break;
    case opWrite:
        OnOpStSendData2Com();
        break;
    case opSendBack:
        OnOpStSendBackComData();
        break;
    case opInformation:
        OnOpStGetComInfo();
        break;
    default:
        DVRIP_WARN("Wrong com opr(%d)\n", m_pDVRIPHead[9]);
        break;
    }
    return m_state;
}

Component::TComPtr<IShareCommCompact> CmdsShareCom::shareComm(uint32_t portTypeIndex, uint32_t port)
{
    Component::TComPtr<IShareCommCompact> comm =
        Component::getComponentInstance<IShareCommCompact>(portTypeIndex, port, loginSelection());
    if (!comm)
        DVRIP_WARN("%s::%s:%d Failed to get shareComm component!\n", __FILE__, __func__, __LINE__);
    return comm;
}

uint32_t CmdsShareCom::portOf(uint8_t portType) const
{
    return m_multiCom ? m_pDVRIPHead[15] : static_cast<uint32_t>(portType - 1);
}

bool CmdsShareCom::parseShareCommConfig(const uint8_t* header, CommAttribute& line)
{
    const uint8_t type = header[8];
    line = CommAttribute{header[10], header[11], header[12], header[13]};
    bool valid = true;
    if (!validPortType(type, __func__)) {
        valid = false;
    } else if (line.baudRate < 1 || line.baudRate > 8 || line.dataBits < 4 || line.dataBits > 8) {
        DVRIP_WARN("%s::%s:%d BandRate is invalid!\n", __FILE__, __func__, __LINE__);
        valid = false;
    } else if (line.parity < 1 || line.parity > (type == 1 ? 5 : 3)) {
        DVRIP_WARN("%s::%s:%d Verify is invalid!\n", __FILE__, __func__, __LINE__);
        valid = false;
    }
    if (!valid)
        DVRIP_WARN("%s::%s:%d Failed to parseShareCommConfig!\n", __FILE__, __func__, __LINE__);
    return valid;
}

bool CmdsShareCom::parseShareCommInfo(uint8_t enabled, const CommAttribute& line, std::string& text)
{
    char buffer[160];
    if (enabled == 0) {
        std::snprintf(buffer, sizeof buffer, "States:%d\r\n\r\n", 0);
        text = buffer;
        return true;
    }
    bool valid = true;
    if (line.baudRate < 1 || line.baudRate > 8) {
        DVRIP_WARN("%s::%s:%d BaudRate invalid!\n", __FILE__, __func__, __LINE__);
        valid = false;
    } else if (line.dataBits < 4 || line.dataBits > 8) {
        DVRIP_WARN("%s::%s:%d DataBit invalid!\n", __FILE__, __func__, __LINE__);
        valid = false;
    } else if (line.parity < 1 || line.parity > 3) {
        DVRIP_WARN("%s::%s:%d Parity invalid!\n", __FILE__, __func__, __LINE__);
        valid = false;
    }
    if (!valid) {
        DVRIP_WARN("%s::%s:%d Failed to  parseShareCommInfo!\n", __FILE__, __func__, __LINE__);
        return false;
    }
    std::snprintf(buffer, sizeof buffer, "States:%d\r\nBaudBase:%d\r\nDataBits:%d\r\nStopBits:%d\r\nParity:%d\r\n\r\n", 1,
                  static_cast<int>(shareCommBaudRate(line.baudRate)), line.dataBits, line.stopBits, line.parity);
    text = buffer;
    return true;
}

void CmdsShareCom::OnOpStSetCom()
{
    CommAttribute line{};
    if (!parseShareCommConfig(m_pDVRIPHead, line))
        return;
    const uint8_t type = m_pDVRIPHead[8];
    const uint32_t port = portOf(type);
    uint8_t result = resultFailed;
    if (Component::TComPtr<IShareCommCompact> comm = shareComm(type - 1u, port)) {
        if (comm->setCommConfig(line))
            result = resultDone;
        else
            DVRIP_WARN("%s::%s:%d Failed to set shareComm config!\n", __FILE__, __func__, __LINE__);
    }
    reply(opSetPort, 0, result, m_multiCom ? static_cast<uint8_t>(port) : 0);
}

void CmdsShareCom::OnOpStSendData2Com()
{
    const uint8_t typeIndex = m_pDVRIPHead[8];
    if (typeIndex > 1) {
        DVRIP_WARN("%s::%s:%d uPortType is invalid!\n", __FILE__, __func__, __LINE__);
        return;
    }
    const uint32_t port = m_multiCom ? m_pDVRIPHead[15] : typeIndex;
    Component::TComPtr<IShareCommCompact> comm = shareComm(typeIndex, port);
    if (!comm)
        return;
    uint32_t length = 0;
    const uint8_t* data = extension(length);
    if (!comm->writeCommData(data, static_cast<int32_t>(length)))
        DVRIP_WARN("File:%s, Line:%d, CmdsShareCom::OnOpStSendData2Com()\n", __FILE__, __LINE__);
}

void CmdsShareCom::OnOpStSendBackComData()
{
    const uint8_t type = m_pDVRIPHead[8];
    if (!validPortType(type, __func__))
        return;
    const uint32_t port = portOf(type);
    auto found = m_senders.find(port);
    if (m_pDVRIPHead[14] == 1) {
        if (found != m_senders.end()) {
            DVRIP_INFO("%s::%s:%d port(%d)already in\n", __FILE__, __func__, __LINE__, static_cast<int>(port));
            return;
        }
        auto* sender = new CSendShareCommData(port, type - 1u, this, m_multiCom, loginSelection());
        if (!sender->setCallBack()) {
            DVRIP_WARN("%s::%s:%d Failed to setCallBack!\n", __FILE__, __func__, __LINE__);
            // A refused attach leaves nothing that could call the sender.
            delete sender;
            return;
        }
        m_senders.emplace(port, sender);
        DVRIP_INFO("%s::%s:%d  insert port(%d) send(%p) successd\n", __FILE__, __func__, __LINE__,
                   static_cast<int>(port), static_cast<void*>(sender));
        return;
    }
    if (found == m_senders.end()) {
        DVRIP_INFO("%s::%s:%d port(%d) is not in\n", __FILE__, __func__, __LINE__, static_cast<int>(port));
        return;
    }
    DVRIP_INFO("%s::%s:%d  erase port(%d) send(%p) successd\n", __FILE__, __func__, __LINE__, static_cast<int>(port),
               static_cast<void*>(found->second));
    releaseSender(found->second);
    m_senders.erase(found);
}

void CmdsShareCom::releaseSender(CSendShareCommData* sender)
{
    const bool removed = sender->removeCallBack();
    if (!removed)
        DVRIP_WARN("%s::%s:%d Failed to removeCallBack!\n", __FILE__, __func__, __LINE__);
    sender->detachOwner();
    // The port may still call a sender whose removal failed: it stays.
    if (removed)
        delete sender;
    else
        CSendShareCommData::retire(sender);
}

void CmdsShareCom::OnOpStGetComInfo()
{
    const uint8_t type = m_pDVRIPHead[8];
    if (!validPortType(type, __func__))
        return;
    const uint32_t port = portOf(type);
    std::string text;
    uint8_t result = resultFailed;
    if (Component::TComPtr<IShareCommCompact> comm = shareComm(type - 1u, port)) {
        uint8_t enabled = 0;
        CommAttribute line{};
        if (!comm->queryCommStatesAndAttributes(enabled, line))
            DVRIP_WARN("%s::%s:%d Failed to set shareComm config!\n", __FILE__, __func__, __LINE__);
        else if (parseShareCommInfo(enabled, line, text))
            result = resultDone;
    }
    if (result != resultDone)
        text.clear();
    reply(opInformation, type - 1u, result, m_multiCom ? static_cast<uint8_t>(port) : 0, text);
}

void CmdsShareCom::reply(uint8_t sub, uint8_t byte8, uint8_t result, uint8_t byte15, const std::string& text)
{
    resetReplyHead(kCommand);
    m_sendHead[8] = byte8;
    m_sendHead[9] = sub;
    m_sendHead[10] = result;
    m_sendHead[15] = byte15;
    m_sendHead[16] = m_multiCom;
    writeLE32(m_sendHead + kHdrExtLen, static_cast<uint32_t>(text.size()));
    std::vector<uint8_t> message(m_sendHead, m_sendHead + kDvripHeaderSize);
    message.insert(message.end(), text.begin(), text.end());
    if (SendBackMessage(0, message.data(), static_cast<uint32_t>(message.size())) < 0)
        DVRIP_WARN("%s:%d serial port reply not sent\n", __FILE__, __LINE__);
}

}  // namespace DVRIP
}  // namespace Zolva
