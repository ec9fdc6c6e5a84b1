#include "dvrip/src/CommandOperation.h"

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

int CCommandOperation::OnOpStEndDataSafe()
{
    m_state = stateCommand;
    return m_state;
}

}  // namespace DVRIP
}  // namespace Zolva
