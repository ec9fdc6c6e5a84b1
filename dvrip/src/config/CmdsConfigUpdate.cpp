#include "dvrip/src/config/CmdsConfigUpdate.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/local/IDevAudioEnc.h"
#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/auth/AuthorityChecker.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/JsonConfigRequest.h"
#include "infra/infra3/Time.h"

namespace Zolva {
namespace DVRIP {

using namespace Config;

namespace {

// A MAC change needs the right of a network change.
constexpr uint32_t kNetworkChangeOperation = 0xC102FFFF;
// A text query answers at most this many bytes.
constexpr size_t kTextQueryCapacity = 1024;

constexpr char kConfigWord[] = "config";

void markConfig(uint8_t* reply)
{
    std::memcpy(reply + 8, kConfigWord, sizeof kConfigWord - 1);
}

}  // namespace

namespace Config {

void runQueryForm(const CommandRow& row, ConfigRequest& request)
{
    CDVRIPConfigManager* converter = CDVRIPConfigManager::instance();
    if (row.queryOptions & queryMarksByte24)
        request.reply[24] = 1;
    switch (row.query) {
    case QueryForm::record:
    case QueryForm::listed: {
        std::vector<uint8_t> record(row.querySize, 0);
        int rc = 1;
        if (row.record)
            rc = converter->getRecord(*row.record, record.data(), record.size());
        else if (row.getRecord)
            rc = row.getRecord(record.data(), row.querySize);
        if (rc == 0 || row.query == QueryForm::listed)
            request.appendRecord(record.data(), row.querySize);
        break;
    }
    case QueryForm::text:
    case QueryForm::string: {
        std::string text;
        int rc = 1;
        if (row.text)
            rc = converter->getText(*row.text, text);
        else if (row.getText)
            rc = row.getText(text);
        if (row.query == QueryForm::string || (rc == 0 && text.size() < kTextQueryCapacity))
            request.appendRecord(text.data(), static_cast<uint32_t>(text.size()));
        break;
    }
    case QueryForm::handler:
        if (row.queryHandler)
            row.queryHandler(request);
        break;
    case QueryForm::none:
        break;
    }
}

int runChangeForm(const CommandRow& row, ConfigRequest& request)
{
    CDVRIPConfigManager* converter = CDVRIPConfigManager::instance();
    switch (row.change) {
    case ChangeForm::fixed:
        if (request.extLength != row.changeSize)
            return 4;
        if (row.record)
            return converter->setRecord(*row.record, request.ext, request.extLength);
        return row.setRecord ? row.setRecord(request.ext, request.extLength) : 1;
    case ChangeForm::passed:
        if (row.text)
            return converter->setText(*row.text, request.extText());
        if (row.record)
            return converter->setRecord(*row.record, request.ext, request.extLength);
        if (row.setText)
            return row.setText(request.extText());
        return row.setRecord ? row.setRecord(request.ext, request.extLength) : 1;
    case ChangeForm::text:
        if (row.text)
            return converter->setText(*row.text, request.extText());
        return row.setText ? row.setText(request.extText()) : 1;
    case ChangeForm::handler:
        return row.changeHandler ? row.changeHandler(request) : 1;
    case ChangeForm::none:
        break;
    }
    return 1;
}

std::string ConfigRequest::extText() const
{
    return textUpToNul(ext, extLength);
}

bool ConfigRequest::appendRecord(const void* data, uint32_t length)
{
    // One append, so that a buffer that cannot grow keeps no header without
    // its record.
    writeLE32(reply + kHdrExtLen, length);
    std::vector<uint8_t> bytes(reply, reply + kDvripHeaderSize);
    if (length > 0)
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    return replies.append(bytes.data(), static_cast<uint32_t>(bytes.size())) >= 0;
}

bool ConfigRequest::appendHeader(uint8_t result)
{
    reply[19] = result;
    return appendRecord(nullptr, 0);
}

}  // namespace Config

COperation* makeConfigUpdate(conn* c)
{
    return new CmdsConfigUpdate(c);
}

CmdsConfigUpdate::CmdsConfigUpdate(conn* c)
{
    m_OprConn = c;
}

CmdsConfigUpdate::~CmdsConfigUpdate() = default;

int CmdsConfigUpdate::sendReply(const void* data, uint32_t length)
{
    return SendBackMessage(m_pMsg ? m_pMsg->words[0] : 0, data, length, 0, 500000);
}

int CmdsConfigUpdate::sendReplyHead()
{
    return sendReply(m_sendHead, kDvripHeaderSize);
}

void CmdsConfigUpdate::timeReply(const uint8_t* request, uint8_t result, uint8_t* reply)
{
    std::memset(reply, 0, kDvripHeaderSize);
    reply[kHdrCmd] = request[kHdrCmd];
    reply[kHdrVer] = dvripVersionByte();
    reply[8] = request[8];
    reply[9] = result;
    Infra::CTime now = Infra::CTime::getCurrentTime();
    reply[16] = static_cast<uint8_t>(now.year - 2000);
    reply[17] = static_cast<uint8_t>(now.month);
    reply[18] = static_cast<uint8_t>(now.day);
    reply[19] = static_cast<uint8_t>(now.hour);
    reply[20] = static_cast<uint8_t>(now.minute);
    reply[21] = static_cast<uint8_t>(now.second);
    DVRIP_TRACE("Get time: %d-%d-%d %d:%d:%d\n", reply[16], reply[17], reply[18], reply[19], reply[20], reply[21]);
}

int CmdsConfigUpdate::sendTimeReply(uint8_t result)
{
    if (m_pDVRIPHead == nullptr)
        return -1;
    timeReply(m_pDVRIPHead, result, m_sendHead);
    return sendReplyHead();
}

bool CmdsConfigUpdate::refusalReply(const uint8_t* request, uint8_t* reply)
{
    std::memset(reply, 0, kDvripHeaderSize);
    reply[kHdrVer] = dvripVersionByte();
    switch (request[kHdrCmd]) {
    case 0xC1:
        reply[0] = 0xC1;
        reply[8] = 4;
        reply[16] = request[16];
        return true;
    case 0xA3:
        reply[0] = 0xB3;
        markConfig(reply);
        reply[16] = request[16];
        reply[19] = 1;
        return true;
    case 0xA8:
        reply[0] = 0xB8;
        reply[8] = 1;
        reply[16] = 1;
        return true;
    case 0x24:
        timeReply(request, 2, reply);
        return true;
    case 0x23:
        reply[0] = 0xE3;
        reply[8] = request[8];
        reply[9] = 2;
        return true;
    case 0xF5:
        // The request's header with its own version byte.
        std::memcpy(reply, request, kDvripHeaderSize);
        reply[0] = 0xF5;
        reply[12] = 4;
        writeLE32(reply + kHdrExtLen, 0);
        return true;
    default:
        return false;
    }
}

int CmdsConfigUpdate::OnOpStCheckAuthority()
{
    m_state = stateAllowed;
    uint8_t cmd = m_pDVRIPHead[kHdrCmd];
    // 0xF4 is checked per parameter by its own handler.
    if (cmd == 0xA7 || cmd == 0xCF || cmd == 0xF4)
        return stateAllowed;
    // A JSON request without a configuration name has no operation to
    // check: its handler answers it as malformed.
    if (cmd == 0xF5) {
        uint32_t length = 0;
        const uint8_t* ext = extension(length);
        if (!isWellFormedJsonRequest(ext, length))
            return stateAllowed;
    }
    bool allowed = cmd == 0xD0
                       ? CAuthorityChecker::instance()->checkOperation(m_OprConn, kNetworkChangeOperation, 0)
                       : requestAllowed();
    if (allowed)
        return stateAllowed;
    logRefused();
    m_state = stateFinished;
    if (refusalReply(m_pDVRIPHead, m_sendHead))
        sendReplyHead();
    return stateFinished;
}

int CmdsConfigUpdate::OnOpStOnCommand()
{
    m_state = stateFinished;
    uint8_t cmd = m_pDVRIPHead[kHdrCmd];
    switch (cmd) {
    case 0x81:
        break;
    case 0xA3:
        OnQueryConfig();
        break;
    case 0xC1:
        OnModifyConfig();
        break;
    default: {
        for (const MessageRow& row : configMessageRows()) {
            if (row.command == cmd && row.handler) {
                row.handler(*this);
                return stateFinished;
            }
        }
        DVRIP_TRACE("%s(%d)--", __FILE__, __LINE__);
        DVRIP_TRACE(" CmdsConfigUpdate::OnOpStOnCommand==>Not Support Command:0x%0x\n", cmd);
        break;
    }
    }
    return stateFinished;
}

int CmdsConfigUpdate::resetQueryReply(uint8_t result)
{
    writeLE32(m_sendHead + kHdrExtLen, 0);
    m_sendHead[19] = result;
    sharedReplyBuffer().append(m_sendHead, kDvripHeaderSize);
    return 0;
}

int CmdsConfigUpdate::OnQueryConfig()
{
    if (m_pDVRIPHead == nullptr)
        return -1;
    CABuffer& replies = sharedReplyBuffer();
    resetReplyHead(0xB3);
    replies.reset(0);
    markConfig(m_sendHead);
    uint8_t type = m_pDVRIPHead[16];
    m_sendHead[16] = type;
    DVRIP_TRACE("OnQueryCfg class sort [%d]\n", type);

    bool typeKnown = false;
    const CommandRow* row = findConfigType(type, m_pDVRIPHead[24], typeKnown);
    if (row == nullptr || row->query == QueryForm::none) {
        if (!typeKnown || row != nullptr) {
            DVRIP_TRACE("%s(%d)--", __FILE__, __LINE__);
            DVRIP_TRACE("CmdsConfigUpdate::OnQueryConfig==>Requre:%d, not valid\n", type);
        }
    } else {
        uint32_t extLength = 0;
        const uint8_t* ext = extension(extLength);
        ConfigRequest request{*this, m_pDVRIPHead, ext, extLength, m_sendHead, replies, {}};
        runQueryForm(*row, request);
    }
    if (replies.length() == 0)
        resetQueryReply(2);
    int sent = sendReply(replies.data(), replies.length());
    if (sent < 0) {
        DVRIP_TRACE("%s(%d)--", __FILE__, __LINE__);
        DVRIP_TRACE("SBM Error(%d).\n", sent);
    }
    return 0;
}

int CmdsConfigUpdate::OnModifyConfig()
{
    resetReplyHead(0xC1);
    uint8_t type = m_pDVRIPHead[16];
    m_sendHead[8] = 0;
    m_sendHead[16] = type;
    DVRIP_TRACE("OnModCfg class sort [%d],client ip:%s\n", type, m_OprConn ? m_OprConn->peerIp : "");

    bool typeKnown = false;
    const CommandRow* row = findConfigType(type, m_pDVRIPHead[24], typeKnown);
    uint32_t extLength = 0;
    const uint8_t* ext = extension(extLength);
    ConfigRequest request{*this, m_pDVRIPHead, ext, extLength, m_sendHead, sharedReplyBuffer(), {}};
    if (row == nullptr || row->change == ChangeForm::none) {
        // An unknown sub-type of a known type changes nothing either.
        DVRIP_TRACE("CmdsConfigUpdate::OnModifyConfig:cmd[%#x] is not supported\n", type);
        m_sendHead[8] = 3;
    } else {
        int32_t flags = runChangeForm(*row, request);
        // 1 is the failure value of the converters and handlers: no caller
        // word carries flags here, so it is no restart request.
        if (flags & 0x20) {
            DVRIP_TRACE("CmdsConfigUpdate::OnModifyConfig:cmd[%d] valid error !!!\n", type);
            m_sendHead[8] = 2;
        } else if ((flags & 0x44) || flags == 1) {
            DVRIP_TRACE("CmdsConfigUpdate::OnModifyConfig:cmd[%d] save failed !!!\n", type);
            m_sendHead[8] = 1;
        } else if (flags & 0x03) {
            DVRIP_TRACE("CmdsConfigUpdate::OnModifyConfig:cmd[%d] need reboot !!!\n", type);
            m_sendHead[9] = 1;
        }
    }
    if (request.replyText.empty())
        return sendReplyHead();
    writeLE32(m_sendHead + kHdrExtLen, static_cast<uint32_t>(request.replyText.size()));
    std::vector<uint8_t> message(m_sendHead, m_sendHead + kDvripHeaderSize);
    message.insert(message.end(), request.replyText.begin(), request.replyText.end());
    return sendReply(message.data(), static_cast<uint32_t>(message.size()));
}

}  // namespace DVRIP
}  // namespace Zolva
