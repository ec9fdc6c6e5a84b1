// A command handler stand-in for the tests: every message it is handed is a
// whole command, answered at once by the subclass's answer(); anything
// else goes through the real operation's steps.
#pragma once

#include "dvrip/src/core/Operation.h"

namespace Zolva {
namespace DVRIP {
namespace CoreTest {

class CFakeOperation : public COperation {
public:
    explicit CFakeOperation(conn* c) { m_OprConn = c; }
    int OnOpStEndDataSafe() override
    {
        m_state = stateCommand;
        return m_state;
    }
    int Do(ProcMsg* msg) override
    {
        if (msg) {
            m_pMsg = msg;
            m_pDVRIPHead = msg->cabProcMsgBuf.data();
        }
        if (m_state != stateCommand)
            return COperation::Do(nullptr);
        m_state = stateFinished;
        return answer();
    }

protected:
    // Answers the command in m_pDVRIPHead; Do returns what it returns.
    virtual int answer() = 0;
};

}  // namespace CoreTest
}  // namespace DVRIP
}  // namespace Zolva
