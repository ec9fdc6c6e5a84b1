#include "dvrip/src/query/CmdsDVRInfo.h"

#include <cstring>

#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/auth/AuthorityChecker.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "infra/component/ChannelComponent.h"

namespace Zolva {
namespace DVRIP {

namespace {

struct CommandRow {
    uint8_t command;
    Query::Handler handler;
};

// The commands whose handlers are built; the others of the class end
// after the rights step without a reply.
const CommandRow kCommands[] = {
    {0xA1, &Query::OnQueryWorkState},
    {0xA2, &Query::OnQueryLog},
    {0xA4, &Query::OnQuerySysInfo},
    {0xA5, &Query::OnQueryRecord},
    {0x83, &Query::OnQueryOptions},
    {0x68, &Query::OnEventSubscribe},
    {0x82, &Query::OnQueryAlarmState},
    {0xCD, &Query::OnQueryPTZComProtocol},
};

// One byte of a refusal header: a constant, or a byte of the request.
struct RefusalByte {
    uint8_t at;
    int16_t fromRequest;  // -1: `value`
    uint8_t value;
};

struct RefusalRow {
    uint8_t command;
    uint8_t reply;
    RefusalByte bytes[3];
    size_t count;
};

const RefusalRow kRefusals[] = {
    {0xA1, 0xB1, {{8, 8, 0}, {15, -1, 1}}, 2},
    {0xA2, 0xB2, {{12, 12, 0}, {16, 16, 0}, {17, -1, 1}}, 3},
    {0xA4, 0xB4, {{8, 8, 0}, {16, -1, 1}}, 2},
    {0xA5, 0xB6, {{8, -1, 1}}, 1},
    {0x83, 0x83, {{8, -1, 8}, {9, 9, 0}, {10, 8, 0}}, 3},
    {0xCD, 0xE4, {{8, 8, 0}, {16, -1, 1}}, 2},
};

}  // namespace

COperation* makeDVRInfo(conn* c)
{
    return new CmdsDVRInfo(c);
}

CmdsDVRInfo::CmdsDVRInfo(conn* c)
{
    m_OprConn = c;
    m_finder = Component::createComponentObject<Storage::IMediaFileFind>(Component::ComSelChannelInfo());
    if (!m_finder)
        DVRIP_ERROR("%s:%d,createMediaFileFind failed!\n", __FILE__, __LINE__);
    attachEventProcs();
}

CmdsDVRInfo::~CmdsDVRInfo()
{
    // No proc may run on an object that is going: detaching waits for a
    // push in progress on another thread.
    detachEventProcs();
    if (m_finder)
        m_finder->close();
}

int CmdsDVRInfo::recordQueryChannel(const uint8_t* request, int channelCount)
{
    int channel = request[8];
    bool all = channel == 255;
    if (request[20] != 1 && channelCount >= 255) {
        channel = request[kHdrChnHi] * 256 + request[8];
        all = channel == 0xFFFF;
    }
    return all ? -1 : channel - 1;
}

bool CmdsDVRInfo::rightsAllow(int channel)
{
    uint32_t extLength = 0;
    extension(extLength);
    return CAuthorityChecker::instance()->check(m_OprConn, m_pDVRIPHead, kDvripHeaderSize + extLength, channel);
}

int CmdsDVRInfo::OnOpStCheckAuthority()
{
    m_state = stateAllowed;
    uint8_t cmd = m_pDVRIPHead[kHdrCmd];
    if (cmd == 0x68 || cmd == 0x82 || (cmd == 0xA1 && m_pDVRIPHead[8] == 0))
        return stateAllowed;
    int channel = 0;
    if (cmd == 0xA5) {
        int query = recordQueryChannel(m_pDVRIPHead, CDVRIPMagicBox::instance()->getChannelCount());
        channel = query < 0 ? -1 : query + 1;
    }
    if (rightsAllow(channel))
        return stateAllowed;
    logRefused();
    m_state = stateFinished;
    resetReplyHead(0);
    for (const RefusalRow& row : kRefusals) {
        if (row.command != cmd)
            continue;
        m_sendHead[kHdrCmd] = row.reply;
        for (size_t i = 0; i < row.count; ++i) {
            const RefusalByte& b = row.bytes[i];
            m_sendHead[b.at] = b.fromRequest < 0 ? b.value : m_pDVRIPHead[b.fromRequest];
        }
        SendBackMessage(0, m_sendHead, kDvripHeaderSize);
        break;
    }
    return stateFinished;
}

int CmdsDVRInfo::OnOpStOnCommand()
{
    m_state = stateFinished;
    uint8_t cmd = m_pDVRIPHead[kHdrCmd];
    for (const CommandRow& row : kCommands) {
        if (row.command == cmd) {
            std::memset(m_sendHead, 0, sizeof m_sendHead);
            row.handler(*this);
            return stateFinished;
        }
    }
    DVRIP_TRACE("%s(%d)--", __FILE__, __LINE__);
    DVRIP_TRACE("CmdsDVRInfo:Not Support Command:0x%0x\n", cmd);
    return stateFinished;
}

std::string CmdsDVRInfo::requestText() const
{
    uint32_t length = 0;
    const uint8_t* ext = extension(length);
    return std::string(reinterpret_cast<const char*>(ext), length);
}

int CmdsDVRInfo::sessionId()
{
    int id = -1;
    CUserHelper* user = GetOperator();
    if (user == nullptr || !user->getSessionID(id))
        id = -1;
    return id;
}

bool CmdsDVRInfo::appendReply(const void* data, uint32_t length)
{
    writeLE32(m_sendHead + kHdrExtLen, length);
    CABuffer& out = sharedReplyBuffer();
    if (out.append(m_sendHead, kDvripHeaderSize) < 0)
        return false;
    return length == 0 || out.append(data, length) >= 0;
}

int CmdsDVRInfo::sendShared()
{
    CABuffer& out = sharedReplyBuffer();
    if (out.length() == 0)
        return -1;
    return SendBackMessage(0, out.data(), out.length());
}

}  // namespace DVRIP
}  // namespace Zolva
