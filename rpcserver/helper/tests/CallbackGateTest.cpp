// The callback gate and gated subscriptions: a component firing while the
// service closes, a component that keeps a procedure it refused to give
// back, and two first subscriptions racing.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/tests/PrintCapture.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Error.h"
#include "rpcserver/helper/CallbackGate.h"
#include "rpcserver/helper/GatedSubscribe.h"
#include "rpcserver/helper/RpcService.h"
#include "rpcserver/helper/tests/FakeThing.h"

namespace Zolva {
namespace RPCServer {
namespace vl_test_CallbackGateTest {

using Fakes::CFakeThing;
using Fakes::IFakeThing;

std::atomic<int> g_delivered{0};

// Subscribes the session's thing on "thing.attach"; every event lands in a
// heap member, which a call after the service's end would touch freed.
class CEventThing : public TRpcService<CEventThing, IFakeThing, Binding::session> {
public:
    CEventThing();

    void attach(Call& c)
    {
        IFakeThing* thing = c.object.get();
        const int32_t key = m_events.attach(IFakeThing::AttachFn(&IFakeThing::attachProc, thing),
                                            IFakeThing::AttachFn(&IFakeThing::detachProc, thing), c.object);
        c.result(key != -1);
    }

    void onEvent(const Json::Value& event)
    {
        m_seen->push_back(event.asInt());
        ++g_delivered;
        Json::Value message;
        message["method"] = "client.notifyThing";
        Notify(message, nullptr, 1);  // no session: nothing is sent
    }

private:
    TGatedSubscribe<IFakeThing::Proc, IFakeThing::AttachFn, Ptr> m_events{gate()};
    std::unique_ptr<std::vector<int>> m_seen = std::make_unique<std::vector<int>>();
};

const CEventThing::Row kEventRows[] = {
    {"thing.attach", Select::own, &CEventThing::attach},
};

CEventThing::CEventThing() : TRpcService(kEventRows)
{
    m_events.setNotifyProc(gated(&CEventThing::onEvent));
}

Json::Value attachRequest()
{
    Json::Value request;
    request["method"] = "thing.attach";
    return request;
}

bool attach(CEventThing* service)
{
    Json::Value response;
    Memory::CPacket in, out;
    service->_Method_Call(attachRequest(), in, response, out);
    return response["result"] == true;
}

class CallbackGateTest : public ::testing::Test {
protected:
    void SetUp() override { Component::initComponentFramework(); }

    CFakeThing m_thing;
    DVRIPTest::TFakeFactory<IFakeThing> m_factory{&m_thing};
};

TEST_F(CallbackGateTest, AComponentFiresWhileItsServicesClose)
{
    std::atomic<bool> stop{false};
    std::thread firing([&] {
        for (int n = 0; !stop; ++n)
            m_thing.fire(Json::Value(n));
    });
    for (int i = 0; i < 100; ++i) {
        CEventThing* service = new CEventThing;
        service->Init(Json::Value());
        ASSERT_TRUE(attach(service));
        service->Close();
    }
    stop = true;
    firing.join();
    EXPECT_EQ(m_thing.attached(), 0u);
    EXPECT_EQ(m_thing.attachCalls.load(), m_thing.detachCalls.load());
    // Each service leaves its subscription through the component's detach.
    const int before = g_delivered;
    EXPECT_EQ(m_thing.fire(Json::Value(1)), 0);
    EXPECT_EQ(g_delivered.load(), before);
}

TEST_F(CallbackGateTest, AProcedureKeptByTheComponentFindsTheGateClosed)
{
    m_thing.refuseDetach = true;
    CEventThing* service = new CEventThing;
    service->Init(Json::Value());
    ASSERT_TRUE(attach(service));
    const int before = g_delivered;
    EXPECT_EQ(m_thing.fire(Json::Value(1)), 1);
    EXPECT_EQ(g_delivered.load(), before + 1);
    service->Close();
    // The component still calls the procedure: dropped at the closed gate,
    // whose state the procedure keeps alive.
    EXPECT_EQ(m_thing.fire(Json::Value(2)), 1);
    EXPECT_EQ(g_delivered.load(), before + 1);
}

TEST_F(CallbackGateTest, TwoFirstSubscriptionsAttachTheComponentOnce)
{
    m_thing.concurrentEntry = true;
    CEventThing* service = new CEventThing;
    service->Init(Json::Value());
    std::atomic<int> ready{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 2; ++i) {
        callers.emplace_back([&] {
            ++ready;
            while (ready < 2) {
            }
            EXPECT_TRUE(attach(service));
        });
    }
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(m_thing.attachCalls.load(), 1);
    EXPECT_FALSE(m_thing.overlapped.load());
    const int before = g_delivered;
    EXPECT_EQ(m_thing.fire(Json::Value(1)), 1);  // one delivery, not two
    EXPECT_EQ(g_delivered.load(), before + 1);
    service->Close();
    EXPECT_EQ(m_thing.detachCalls.load(), 1);
}

struct Counter {
    int add(int n)
    {
        total += n;
        return total;
    }
    void block(int)
    {
        entered = true;
        while (!release) {
        }
        finished = true;
    }
    int total = 0;
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
};

TEST(CallbackGateUnitTest, CloseDropsLaterCallsAndWaitsForRunningOnes)
{
    Counter counter;
    auto gate = std::make_unique<CallbackGate>();
    const Infra::TFunction1<int, int> add = gate->bind(&Counter::add, &counter).unheld();
    EXPECT_TRUE(add == gate->bind(&Counter::add, &counter).unheld());  // found again for a detach
    EXPECT_EQ(add(2), 2);

    const Infra::TFunction1<void, int> block = gate->bind(&Counter::block, &counter).unheld();
    std::thread running([&] { block(0); });
    while (!counter.entered) {
    }
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        gate->close();
        // The running call ended before close came back.
        EXPECT_TRUE(counter.finished.load());
        closed = true;
    });
    counter.release = true;
    running.join();
    closer.join();
    EXPECT_TRUE(closed.load());
    EXPECT_EQ(add(5), 0);  // dropped: the default answer
    EXPECT_EQ(counter.total, 2);
}

// A component's share of the gate's state: a procedure it took keeps the
// state after the service's gate has gone, and its calls are dropped; an
// answer owed gives its share back when it comes, also before the query
// returns; a refused query leaves nothing with the component.
TEST(CallbackGateUnitTest, LentProceduresOutliveTheGate)
{
    Counter counter;
    auto gate = std::make_unique<CallbackGate>();
    Infra::TFunction1<int, int> kept;
    Infra::TFunction1<int, int> owed;
    {
        const auto add = gate->bind(&Counter::add, &counter);
        EXPECT_TRUE(add.lend([&](const auto& proc) {
            kept = proc;
            return true;
        }));
        EXPECT_FALSE(add.lend([](const auto&) { return false; }));
        EXPECT_FALSE(add.lendForAnswer([](const auto&) { return false; }));
        // Answered before the query returns.
        EXPECT_TRUE(add.lendForAnswer([](const auto& proc) { return proc(10) == 10; }));
        EXPECT_TRUE(add.lendForAnswer([&](const auto& proc) {
            owed = proc;
            return true;
        }));
    }
    EXPECT_EQ(kept(1), 11);
    gate.reset();
    EXPECT_EQ(owed(2), 0);
    EXPECT_EQ(kept(3), 0);
    EXPECT_EQ(kept(4), 0);
    EXPECT_EQ(counter.total, 11);
}

TEST(CallbackGateUnitTest, AProcedureKeptOnDetachIsReported)
{
    Counter counter;
    Infra::TFunction1<int, int> kept;
    {
        CallbackGate gate;
        const auto add = gate.bind(&Counter::add, &counter);
        ASSERT_TRUE(add.lend([&](const auto& proc) {
            kept = proc;
            return true;
        }));
        DVRIPTest::CPrintCapture printed;
        EXPECT_FALSE(add.takeBack([](const auto&) { return false; }, "thing"));
        printed.stop();
        EXPECT_NE(printed.text().find("thing: the component refused to give its procedure back"), std::string::npos)
            << printed.text();
        EXPECT_EQ(kept(5), 5);
    }
    EXPECT_EQ(kept(6), 0);  // still held by the component, whose calls are dropped
    // Given back after all: the last share goes.
    Counter other;
    auto gate = std::make_unique<CallbackGate>();
    const auto add = gate->bind(&Counter::add, &other);
    ASSERT_TRUE(add.lend([](const auto&) { return true; }));
    EXPECT_TRUE(add.takeBack([](const auto&) { return true; }, "thing"));
    EXPECT_TRUE(add.takeBack([](const auto&) { return true; }, "thing"));  // nothing was lent: no share goes
    gate.reset();
}

struct SelfCloser {
    void onCall(int)
    {
        gate->close();  // from inside its own call: must not wait for itself
        ++calls;
    }
    CallbackGate* gate = nullptr;
    int calls = 0;
};

TEST(CallbackGateUnitTest, ACallMayCloseItsOwnGate)
{
    CallbackGate gate;
    SelfCloser closer;
    closer.gate = &gate;
    const Infra::TFunction1<void, int> proc = gate.bind(&SelfCloser::onCall, &closer).unheld();
    proc(1);
    proc(2);
    EXPECT_EQ(closer.calls, 1);
    EXPECT_FALSE(gate.isOpen());
}

} // namespace
} // namespace RPCServer
} // namespace Zolva
