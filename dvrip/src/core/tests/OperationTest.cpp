#include <gtest/gtest.h>

#include "dvrip/src/core/CompatFilter.h"
#include "dvrip/src/core/Operation.h"
#include "dvrip/src/tests/CoreTestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_OperationTest {

using CoreTest::message;
using CoreTest::PairConn;

// Records the states it passes through; its command step runs `repeats`
// times before it finishes.
class CStepHandler : public COperation {
public:
    explicit CStepHandler(conn* c, int repeats = 1) : m_repeats(repeats) { m_OprConn = c; }
    int Do(ProcMsg* msg) override
    {
        states.push_back(m_state);
        if (msg)
            m_pMsg = msg;
        if (m_state == stateCommand) {
            ++commands;
            headAtCommand = m_sendHead[0];
            m_sendHead[0] = 0x77;  // must be zero again for the next message
            if (commands % m_repeats != 0)
                return m_state;  // runs again with the same message
            m_state = stateFinished;
            return m_state;
        }
        return COperation::Do(nullptr);
    }
    int OnOpStEndDataSafe() override
    {
        m_state = stateCommand;
        return m_state;
    }
    std::vector<int32_t> states;
    int commands = 0;
    uint8_t headAtCommand = 0xFF;
    int m_repeats;
};

void run(COperation& op, ProcMsg& msg)
{
    op.Reset();
    int guard = 0;
    while (op.getState() != COperation::stateStopped && ++guard < 100)
        op.Do(&msg);
}

TEST(OperationTest, StepSequenceOfOneMessage)
{
    CStepHandler op(nullptr);
    ProcMsg msg;
    msg.words[5] = 9;
    run(op, msg);
    EXPECT_EQ(op.states, (std::vector<int32_t>{101, 102, 103, 1, -1}));
    EXPECT_EQ(msg.words[5], 0);  // cleared by the stop step
    op.states.clear();
    run(op, msg);
    EXPECT_EQ(op.states.size(), 5u);
    EXPECT_EQ(op.headAtCommand, 0);  // the reply header was zeroed by the reset
}

TEST(OperationTest, CommandStepMayRunAgain)
{
    CStepHandler op(nullptr, 3);
    ProcMsg msg;
    run(op, msg);
    EXPECT_EQ(op.commands, 3);
}

TEST(OperationTest, ReplyHelpersWithoutConnection)
{
    CStepHandler op(nullptr);
    uint8_t head[32] = {};
    EXPECT_EQ(op.SendBackHead(0, head), -1);
    EXPECT_EQ(op.SendBackMessage(0, head, 32), -1);
    EXPECT_EQ(op.SendRaw(0, head, 32), -1);
    tagMsgHdr rec;
    EXPECT_EQ(op.SendChain(&rec), 0);
    EXPECT_EQ(op.GetOperator(), nullptr);
}

// A handler whose step never changes its state.
class CStuckHandler : public COperation {
public:
    explicit CStuckHandler(conn* c) { m_OprConn = c; }
    int OnOpStStart() override
    {
        ++calls;
        return m_state;  // forgets to advance
    }
    int OnOpStEndDataSafe() override { return 0; }
    static int calls;
};
int CStuckHandler::calls = 0;

COperation* makeStuck(conn* c)
{
    return new CStuckHandler(c);
}

TEST(OperationTest, StuckHandlerIsStopped)
{
    setCompatHandlerMaker(compatSlotInfoProc, &makeStuck);
    PairConn p;
    p.c->loggedIn = 1;
    RegisterCompatFilter(p.c);
    CoreTest::writeAll(p.peer, message(0x61));
    CoreTest::writeAll(p.peer, message(0x61));
    CoreTest::waitBytes(p.c->sock->GetHandle(), 64);
    NetCoreIoProcess(p.c);
    EXPECT_EQ(CStuckHandler::calls, 2 * COperation::maxStepsPerMessage);
    setCompatHandlerMaker(compatSlotInfoProc, nullptr);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
