#include "dvrip/src/core/CommandOperation.h"

#include <cstring>
#include <string>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/auth/AuthorityChecker.h"

namespace Zolva {
namespace DVRIP {

int CCommandOperation::Do(ProcMsg* msg)
{
    if (msg) {
        m_pMsg = msg;
        m_pDVRIPHead = msg->cabProcMsgBuf.length() >= kDvripHeaderSize ? msg->cabProcMsgBuf.data() : nullptr;
    }
    if (m_pDVRIPHead == nullptr) {
        m_state = stateFinished;
        return COperation::Do(nullptr);
    }
    if (m_state == stateCommand)
        return OnOpStOnCommand();
    return COperation::Do(nullptr);
}

const uint8_t* CCommandOperation::extension(uint32_t& length) const
{
    uint32_t held = m_pMsg->cabProcMsgBuf.length() - static_cast<uint32_t>(kDvripHeaderSize);
    length = hdrExtLen(m_pDVRIPHead);
    if (length > held)
        length = held;
    return m_pDVRIPHead + kDvripHeaderSize;
}

void CCommandOperation::resetReplyHead(uint8_t code)
{
    std::memset(m_sendHead, 0, sizeof m_sendHead);
    fillReplyHead(code);
}

bool CCommandOperation::requestAllowed() const
{
    uint32_t extLength = 0;
    extension(extLength);
    return CAuthorityChecker::instance()->check(m_OprConn, m_pDVRIPHead, kDvripHeaderSize + extLength, 0);
}

void CCommandOperation::logRefused()
{
    std::string user;
    if (CUserHelper* helper = GetOperator())
        helper->getUserName(user);
    DVRIP_ERROR("%s,%d user[%s], req:[0x%02x] check auth failed!\n", __FILE__, __LINE__, user.c_str(),
                m_pDVRIPHead[kHdrCmd]);
}

bool CCommandOperation::allowedOrRefused(uint8_t replyCode)
{
    m_state = stateAllowed;
    if (requestAllowed())
        return true;
    logRefused();
    m_state = stateFinished;
    resetReplyHead(replyCode);
    return false;
}

int CCommandOperation::OnOpStEndDataSafe()
{
    m_state = stateCommand;
    return m_state;
}

}  // namespace DVRIP
}  // namespace Zolva
