#include "dvrip/src/core/Operation.h"

#include <cstring>

#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/SendQueue.h"
#include "dvrip/src/core/UserHelper.h"
#include "infra/component/ChannelComponent.h"

namespace Zolva {
namespace DVRIP {

COperation::COperation()
    : m_OprConn(nullptr), m_pMsg(nullptr), m_nFlag(0), m_pDVRIPHead(nullptr), m_sendHead(), m_state(stateNew)
{
}

COperation::~COperation()
{
    m_OprConn = nullptr;
    m_pMsg = nullptr;
    m_nFlag = 0;
    m_pDVRIPHead = nullptr;
}

int COperation::Do(ProcMsg* msg)
{
    if (msg)
        m_pMsg = msg;
    switch (m_state) {
    case stateNew:
        return OnOpStStart();
    case stateStarted:
        return OnOpStCheckAuthority();
    case stateAllowed:
        return OnOpStEndDataSafe();
    default:
        return OnOpStStop();
    }
}

int COperation::Reset()
{
    m_state = stateNew;
    m_pMsg = nullptr;
    m_pDVRIPHead = nullptr;
    m_nFlag = 0;
    std::memset(m_sendHead, 0, sizeof m_sendHead);
    return 0;
}

int COperation::OnOpStStart()
{
    m_state = stateStarted;
    return stateStarted;
}

int COperation::OnOpStCheckAuthority()
{
    m_state = stateAllowed;
    return stateAllowed;
}

int COperation::OnOpStStop()
{
    if (m_pMsg) {
        m_pMsg->words[5] = 0;
        m_pDVRIPHead = nullptr;
    }
    m_state = stateStopped;
    return stateStopped;
}

int COperation::SendBackMessage(int32_t, const void* data, uint32_t length, int32_t, int32_t)
{
    if (m_OprConn == nullptr)
        return -1;
    tagMsgHdr record;
    record.data = const_cast<uint8_t*>(static_cast<const uint8_t*>(data));
    record.len = length;
    return DvrNetSendChain(m_OprConn, &record);
}

int COperation::SendBackHead(int32_t word, const void* header, int32_t, int32_t)
{
    return SendBackMessage(word, header, kDvripHeaderSize);
}

int COperation::SendRaw(int32_t, const void* data, uint32_t length, int32_t)
{
    if (m_OprConn == nullptr)
        return -1;
    tagMsgHdr record;
    record.data = const_cast<uint8_t*>(static_cast<const uint8_t*>(data));
    record.len = length;
    return DvrNetSendChain(m_OprConn, &record);
}

int COperation::SendChain(tagMsgHdr* chain)
{
    if (m_OprConn != nullptr)
        DvrNetSendChain(m_OprConn, chain);
    return 0;
}

int COperation::MediaBacklogFull()
{
    return m_OprConn ? DvrNetMediaCongested(m_OprConn) : 0;
}

int COperation::FreeSendSlots()
{
    return m_OprConn ? DvrNetFreeSlots(m_OprConn) : 0;
}

CUserHelper* COperation::GetOperator(int32_t)
{
    if (m_OprConn == nullptr || m_OprConn->context == nullptr ||
        static_cast<SesionInfo_t*>(m_OprConn->context)->user == nullptr) {
        DVRIP_ERROR("%s:%d (m_OprConn != NULL) && ( m_OprConn->context != NULL) && ( ((SesionInfo_t *)m_OprConn->context)->user != NULL)\n",
                    __FILE__, __LINE__);
        return nullptr;
    }
    return static_cast<SesionInfo_t*>(m_OprConn->context)->user;
}

Component::ComSelChannelInfo COperation::loginSelection() const
{
    int id = -1;
    const SesionInfo_t* session = m_OprConn != nullptr ? static_cast<const SesionInfo_t*>(m_OprConn->context) : nullptr;
    if (session == nullptr || session->user == nullptr || !session->user->getSessionID(id))
        id = -1;
    return Component::ComSelChannelInfo(-1, nullptr, id);
}

void COperation::fillReplyHead(uint8_t code, uint32_t extLength)
{
    m_sendHead[kHdrCmd] = code;
    m_sendHead[kHdrVer] = dvripVersionByte();
    writeLE32(m_sendHead + kHdrExtLen, extLength);
}

}  // namespace DVRIP
}  // namespace Zolva
