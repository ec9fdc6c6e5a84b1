// The "ptz" service: ordered execution as a table over an order book with
// a clock of the test's own, the method table over a head that records its
// calls, and the service over the program's JSON-RPC server, judged by the
// Python client ptz_client.py.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IPtz.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Error.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcserver/comm/PtzOrder.h"
#include "rpcserver/comm/PtzService.h"
#include "rpcserver/host/tests/RpcHostFixture.h"

namespace Zolva {
namespace Comm {
namespace CommSvr {
namespace vl_test_PtzServiceTest {

using RPCServer::COrderBook;

const char* const kClient = "rpcserver/comm/tests/ptz_client.py";
constexpr uint32_t kUnknown = 0x1007FFFF;
constexpr uint32_t kInvalidRequest = 0x10070001;
constexpr uint32_t kInvalidParam = 0x10070003;

Json::Value parse(const std::string& text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

// ---- ordered execution ----

uint64_t g_now = 1000;
uint64_t testClock()
{
    return g_now;
}

// Runs requests through one book and writes down what was executed.
struct OrderBench {
    COrderBook book{&testClock};
    std::vector<std::string> ran;
    bool answer = true;
    int owner = 0;

    bool push(COrderBook::Kind kind, uint32_t seq, bool isStart, const void* who = nullptr)
    {
        Json::Value request;
        request["seq"] = seq;
        return book.push(kind, who ? who : &owner, seq, request, isStart,
                         [this](const Json::Value& r, const Memory::CPacket&, bool s) {
                             char line[32];
                             std::snprintf(line, sizeof line, "%s%X", s ? "move" : "stop", r["seq"].asUInt());
                             ran.push_back(line);
                             return answer;
                         });
    }
};

TEST(PtzOrderTest, RequestsRunAtOnceAndAMoveRunsTheStopQueuedBehindIt)
{
    struct Push {
        uint32_t seq;
        bool isStart;
        bool result;
    };
    struct Case {
        const char* what;
        std::vector<Push> pushes;
        std::vector<std::string> ran;
    } const cases[] = {
        {"move then stop", {{0x101, true, true}, {0x102, false, true}}, {"move101", "stop102"}},
        {"stop before its move", {{0x102, false, true}, {0x101, true, true}}, {"stop102", "move101", "stop102"}},
        {"move, move, stop", {{0x101, true, true}, {0x103, true, true}, {0x102, false, true}},
         {"move101", "move103", "stop102"}},
        {"equal numbers both run", {{0x105, false, true}, {0x105, false, true}}, {"stop105", "stop105"}},
        // A new number moves past the numbers it is not before: both ways
        // round the wrap, the move lands last and finds no stop behind it.
        {"wrap", {{0x102, false, true}, {0x1FE, true, true}}, {"stop102", "move1FE"}},
        {"wrap, other way", {{0x1FE, false, true}, {0x102, true, true}}, {"stop1FE", "move102"}},
        // Groups 1 and 2 have helpers of their own.
        {"other group", {{0x202, false, true}, {0x101, true, true}}, {"stop202", "move101"}},
    };
    for (const Case& c : cases) {
        OrderBench bench;
        for (const Push& p : c.pushes)
            EXPECT_EQ(bench.push(COrderBook::moves, p.seq, p.isStart), p.result) << c.what;
        EXPECT_EQ(bench.ran, c.ran) << c.what;
    }
}

TEST(PtzOrderTest, QueueOrderRoundTheWrap)
{
    struct Case {
        std::vector<unsigned> in;
        std::vector<unsigned> order;  // earliest first
    } const cases[] = {
        {{0xFE, 0x02}, {0xFE, 0x02}},  // 0x02 after 0xFE: near 0 counts as later
        {{0x02, 0xFE}, {0x02, 0xFE}},
        {{0x05, 0x03, 0x04}, {0x03, 0x04, 0x05}},
        {{0x40, 0xF0}, {0x40, 0xF0}},  // 0x40 is not near 0
        {{0xF0, 0x40}, {0x40, 0xF0}},
    };
    for (const Case& c : cases) {
        RPCServer::SequeueWrapper q;
        for (unsigned seq : c.in) {
            RPCServer::ReqSeqNode node;
            node.seq = seq;
            EXPECT_GE(q.insert(node), 0);
        }
        std::vector<unsigned> order;
        for (int i = RPCServer::SequeueWrapper::m_max_size - q.count(); i < RPCServer::SequeueWrapper::m_max_size; ++i)
            order.push_back(q.at(i).seq);
        EXPECT_EQ(order, c.order) << c.in.front();
    }
}

TEST(PtzOrderTest, AFailedMoveSkipsTheQueuedStopAndAFullQueueRefusesAnEarlierNumber)
{
    OrderBench bench;
    EXPECT_TRUE(bench.push(COrderBook::moves, 0x110, false));
    bench.answer = false;
    EXPECT_FALSE(bench.push(COrderBook::moves, 0x10F, true));
    EXPECT_EQ(bench.ran, (std::vector<std::string>{"stop110", "move10F"}));

    OrderBench full;
    for (uint32_t seq = 0x120; seq < 0x130; ++seq)
        EXPECT_TRUE(full.push(COrderBook::moves, seq, false));
    full.ran.clear();
    EXPECT_FALSE(full.push(COrderBook::moves, 0x11F, true));  // before the earliest of 16
    EXPECT_TRUE(full.ran.empty());
    EXPECT_TRUE(full.push(COrderBook::moves, 0x130, false));  // replaces the earliest
    EXPECT_EQ(full.ran, (std::vector<std::string>{"stop130"}));
}

TEST(PtzOrderTest, StartsAndMovesKeepSeparateMapsAndOwnersSeparateHelpers)
{
    OrderBench bench;
    int other = 0;
    EXPECT_TRUE(bench.push(COrderBook::actions, 0x1FF, true));
    EXPECT_TRUE(bench.push(COrderBook::moves, 0x1FF, true));
    EXPECT_TRUE(bench.push(COrderBook::moves, 0x2FF, true));
    EXPECT_EQ(bench.book.helpers(COrderBook::actions), 1u);
    EXPECT_EQ(bench.book.helpers(COrderBook::moves), 2u);
    // Another service's stop with the same group never runs after this one's moves.
    EXPECT_TRUE(bench.push(COrderBook::moves, 0x102, false, &other));
    bench.ran.clear();
    EXPECT_TRUE(bench.push(COrderBook::moves, 0x101, true));
    EXPECT_EQ(bench.ran, (std::vector<std::string>{"move101"}));
    bench.book.forget(&other);
    EXPECT_EQ(bench.book.helpers(COrderBook::moves), 2u);
    bench.book.forget(&bench.owner);
    EXPECT_EQ(bench.book.helpers(COrderBook::moves), 0u);
    EXPECT_EQ(bench.book.helpers(COrderBook::actions), 0u);
}

TEST(PtzOrderTest, AHelperIdleForMoreThanThirtySecondsIsSweptAndStartsEmpty)
{
    OrderBench bench;
    g_now = 1000;
    EXPECT_TRUE(bench.push(COrderBook::moves, 0x102, false));
    g_now = 31000;
    bench.book.sweep();
    EXPECT_EQ(bench.book.helpers(COrderBook::moves), 1u);  // 30000 ms: not yet
    g_now = 31001;
    bench.book.sweep();
    EXPECT_EQ(bench.book.helpers(COrderBook::moves), 0u);
    bench.ran.clear();
    EXPECT_TRUE(bench.push(COrderBook::moves, 0x101, true));  // the old stop is gone
    EXPECT_EQ(bench.ran, (std::vector<std::string>{"move101"}));
}

// ---- the method table over a head that records its calls ----

std::string vec(const PtzVector& v)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g,%g,%g", v.x, v.y, v.z);
    return text;
}

class CFakePtz : public DVRIPTest::TFake<IPtz> {
public:
    bool moveAbsolutely(const PtzVector& p, const PtzVector& s) override { return log("abs " + vec(p) + " " + vec(s)); }
    bool moveAbsolutely(const PtzVector& p) override { return log("abs " + vec(p)); }
    bool moveRelatively(const PtzVector& p, const PtzVector& s) override { return log("rel " + vec(p) + " " + vec(s)); }
    bool moveRelatively(const PtzVector& p) override { return log("rel " + vec(p)); }
    bool moveContinuously(const PtzVector& s, int t) override { return log("cont " + vec(s) + " " + std::to_string(t)); }
    bool stopMove() override { return log("stopMove"); }
    bool focusAbsolutely(float v, float s) override { return log("focus " + vec({v, s, 0})); }
    bool setMotorSteps(const PtzMotorSteps& st, const PtzVector& s) override
    {
        return log("steps " + std::to_string(st.x) + "," + std::to_string(st.y) + "," + std::to_string(st.z) + " " +
                   vec(s));
    }
    bool continueMoveDirectly(const PtzScreenDetail& d, const PtzVector& s) override
    {
        return log("cmd " + std::to_string(d.index) + "," + std::to_string(d.timeInterval) + " " + vec(s));
    }
    bool setPreset(int i, const char* n) override { return log("setPreset " + std::to_string(i) + " " + n); }
    bool gotoPreset(int i, const PtzVector& s) override { return log("goto " + std::to_string(i) + " " + vec(s)); }
    bool gotoPreset(int i) override { return log("goto " + std::to_string(i)); }
    bool removePreset(int i) override { return log("removePreset " + std::to_string(i)); }
    bool setTour(int i, const char* n) override { return log("setTour " + std::to_string(i) + " " + n); }
    bool addTourPoint(int i, int p, int pr, int d, float) override { return log("tp " + ints({i, p, pr, d})); }
    bool addSoftTourPoint(int i, int p, int pr, int d, float) override { return log("stp " + ints({i, p, pr, d})); }
    bool removeTourPoint(int i, int p, int pr) override { return log("rtp " + ints({i, p, pr})); }
    bool startPatternRecord(int i, const char* n) override { return log("pattern " + std::to_string(i) + " " + n); }
    bool setScanLimit(int i, int m) override { return log("scanLimit " + ints({i, m})); }
    bool markLimit(int t) override { return log("markLimit " + std::to_string(t)); }
    bool setViewRange(const Json::Value& v) override { return log("viewRange " + Utils::jsonToString(v["x"])); }
    bool menuControl(const char* k) override { return log(std::string("menu ") + k); }
    bool start(const char* code, int a1, int, int, int) override { return log(std::string("start ") + code + std::to_string(a1)); }
    bool stop(const char* code, int a1, int, int, int) override { return log(std::string("stop ") + code + std::to_string(a1)); }

    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        std::vector<std::string> out;
        out.swap(m_calls);
        return out;
    }

private:
    static std::string ints(std::initializer_list<int> values)
    {
        std::string s;
        for (int v : values)
            s += (s.empty() ? "" : ",") + std::to_string(v);
        return s;
    }
    bool log(const std::string& call)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_calls.push_back(call);
        return true;
    }
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

template <class P>
class TFakePtzFactory : public IPtz::IFactory {
public:
    explicit TFakePtzFactory(P* object) : m_object(object) { registerFactory(IPtz::iid()); }
    ~TFakePtzFactory() override { unregisterFactory(IPtz::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(int channel) override
    {
        lastChannel = channel;
        return m_object;
    }
    std::atomic<int> lastChannel{-1};

private:
    P* m_object;
};

struct Answer {
    Json::Value response;
    uint32_t error;
};

Answer call(CPtzService& service, const std::string& text)
{
    const Json::Value request = parse(text);
    Memory::CPacket in;
    Memory::CPacket out;
    Answer a;
    Infra::setLastError(kUnknown);
    EXPECT_EQ(service._Method_Call(request, in, a.response, out), RPCFramework::CALL_REPLY) << text;
    a.error = Infra::getLastError();
    return a;
}

struct Opened {
    Opened() : service(new CPtzService) { service->Init(Json::Value()); }
    ~Opened() { service->Close(); }
    CPtzService* service;
};

class PtzServiceFakeTest : public ::testing::Test {
protected:
    void SetUp() override { Component::initComponentFramework(); }

    CFakePtz m_ptz;
    TFakePtzFactory<CFakePtz> m_factory{&m_ptz};
};

TEST_F(PtzServiceFakeTest, ParameterTestsAndTheCallsTheyLeadTo)
{
    struct Case {
        const char* method;
        const char* params;
        const char* call;  // nullptr: refused with 0x10070003, nothing called
    } const cases[] = {
        {"moveAbsolutely", R"({"position":[1,2,3],"speed":[4,5,6]})", "abs 1,2,3 4,5,6"},
        {"moveAbsolutely", R"({"position":[1,2]})", nullptr},
        {"moveAbsolutely", R"({"position":[1,2,3],"speed":[1,2]})", nullptr},
        {"moveAbsolutely", R"({"position":[1,2,3],"speed":[]})", "abs 1,2,3"},
        {"moveAbsolutely", R"({"position":[1,2,3],"speed":"fast"})", nullptr},
        {"moveAbsolutely", R"({"position":[1,"x",{"a":1}]})", "abs 1,0,0"},
        {"moveRelatively", R"({"translation":[1,2],"speed":"fast"})", "rel 1,2,0"},
        {"moveRelatively", R"({"translation":[1,2,3],"speed":[1,2]})", "rel 1,2,3 1,2,0"},
        {"moveRelatively", R"({"translation":{"a":1}})", nullptr},
        {"moveContinuously", R"({"speed":[0.5],"timeout":9})", "cont 0.5,0,0 9"},
        {"moveContinuously", R"({"speed":[]})", nullptr},
        {"focusAbsolutely", R"({"value":1,"speed":0})", "focus 1,0,0"},
        {"focusAbsolutely", R"({"value":1.01,"speed":0})", nullptr},
        {"focusAbsolutely", R"({"value":0,"speed":-0.1})", nullptr},
        {"focusAbsolutely", R"({})", "focus 0,0,0"},
        {"setMotorSteps", R"({"steps":[1,2,3.5],"speed":[1,1,1]})", nullptr},
        {"setMotorSteps", R"({"steps":[true,0,0],"speed":[1,2.5,3]})", "steps 1,0,0 1,2.5,3"},
        {"setMotorSteps", R"({"steps":[1,2,3],"speed":[1,"2",3]})", nullptr},
        {"continueMoveDirectly", R"({"screenDetail":{"index":0,"timeInterval":0},"screen":[0,0,0]})", "cmd 0,0 0,0,0"},
        {"continueMoveDirectly", R"({"screenDetail":{"index":0},"screen":[0,0,0]})", nullptr},
        {"setPreset", R"({"index":0,"name":"a"})", nullptr},
        {"setPreset", R"({"index":1,"name":"a"})", "setPreset 1 a"},
        {"removePreset", R"({"index":0})", "removePreset 0"},
        {"removePreset", R"({})", nullptr},
        {"setTour", R"({"index":0,"name":"t"})", nullptr},
        {"startPatternRecord", R"({"index":0,"name":"p"})", "pattern 0 p"},
        {"addTourPoint", R"({"point":-5})", "tp 0,-5,0,0"},
        {"addTourPoint", R"({"presetIndex":-1})", nullptr},
        {"addSoftTourPoint", R"({"index":1,"point":1,"presetIndex":1})", nullptr},
        {"addSoftTourPoint", R"({"index":-1,"point":-1,"presetIndex":-1,"duration":-1})", "stp -1,-1,-1,-1"},
        {"removeTourPoint", R"({"presetIndex":0})", nullptr},
        {"removeTourPoint", R"({"presetIndex":1,"point":-3})", "rtp 0,-3,1"},
        {"gotoPreset", R"({"index":3})", "goto 3"},
        {"gotoPreset", R"({"index":3,"speed":[1,1,1]})", "goto 3 1,1,1"},
        {"gotoPreset", R"({"index":3,"speed":[]})", nullptr},
        {"gotoPreset", R"({"index":3,"speed":[1,1]})", nullptr},
        {"gotoPreset", R"({"index":3,"speed":{"a":1,"b":2,"c":3}})", "goto 3 0,0,0"},
        {"gotoPreset", R"({"index":0})", nullptr},
        {"setScanLimit", R"({"index":1,"limitMode":"left"})", nullptr},
        {"setScanLimit", R"({"index":1,"limitMode":"Right"})", "scanLimit 1,1"},
        {"markLimit", R"({"type":5})", "markLimit 5"},
        {"markLimit", R"({"type":6})", nullptr},
        {"setViewRange", R"({"viewRange":{}})", nullptr},
        {"setViewRange", R"({"viewRange":[1]})", nullptr},
        {"setViewRange", R"({"viewRange":{"x":1}})", "viewRange 1"},
        {"menuControl", R"({"key":5})", nullptr},
        {"menuControl", R"({"key":"Up"})", "menu Up"},
    };
    Opened s;
    for (const Case& c : cases) {
        const std::string text =
            std::string(R"({"method":"ptz.)") + c.method + R"(","params":)" + c.params + "}";
        Json::Value request = parse(text);
        request["params"]["channel"] = 1;
        const Answer a = call(*s.service, Utils::jsonWriteCompact(request));
        const std::vector<std::string> calls = m_ptz.take();
        if (c.call == nullptr) {
            EXPECT_EQ(a.response["result"], false) << text;
            EXPECT_EQ(a.error, kInvalidParam) << text;
            EXPECT_TRUE(calls.empty()) << text;
        } else {
            EXPECT_EQ(a.response["result"], true) << text;
            EXPECT_EQ(calls, std::vector<std::string>{c.call}) << text;
        }
    }
    EXPECT_EQ(m_factory.lastChannel.load(), 1);
}

TEST_F(PtzServiceFakeTest, ObjectsAndSequencedRequestsOfTwoSessions)
{
    Opened one;
    Opened two;
    const Answer made = call(*one.service, R"({"method":"ptz.factory.instance","params":{"channel":2}})");
    const uint32_t id = made.response["result"].asUInt();
    ASSERT_NE(id, 0u);
    const std::string obj = std::to_string(id);
    // The other session does not hold the object.
    EXPECT_EQ(call(*two.service, R"({"method":"ptz.stopMove","object":)" + obj + "}").error, kInvalidParam);
    // One group key, two sessions: each runs its own requests only.
    EXPECT_EQ(call(*one.service, R"({"method":"ptz.stopMove","seq":258,"object":)" + obj + "}").response["result"],
              true);
    EXPECT_EQ(call(*one.service, R"({"method":"ptz.moveContinuously","seq":257,"object":)" + obj +
                                     R"(,"params":{"speed":[1,2,3],"timeout":4}})")
                  .response["result"],
              true);
    EXPECT_EQ(m_ptz.take(), (std::vector<std::string>{"stopMove", "cont 1,2,3 4", "stopMove"}));
    EXPECT_EQ(call(*one.service, R"({"method":"ptz.start","seq":511,"object":)" + obj +
                                     R"(,"params":{"code":"Up","arg1":3}})")
                  .response["result"],
              true);
    EXPECT_EQ(m_ptz.take(), (std::vector<std::string>{"start Up3"}));
    // Sequenced with a channel only: no stored object resolves it.
    EXPECT_EQ(call(*two.service, R"({"method":"ptz.stopMove","seq":258,"params":{"channel":2}})").response["result"],
              false);
    EXPECT_TRUE(m_ptz.take().empty());

    EXPECT_EQ(call(*one.service, R"({"method":"ptz.destroy","object":)" + obj + "}").response["result"], true);
    const Answer again = call(*one.service, R"({"method":"ptz.destroy","object":)" + obj + "}");
    EXPECT_EQ(again.response["result"], false);
    EXPECT_EQ(again.error, kInvalidParam);
    EXPECT_EQ(call(*one.service, R"({"method":"ptz.destroy"})").error, kInvalidRequest);
}

TEST_F(PtzServiceFakeTest, ASessionEndsWhileAnotherSequences)
{
    std::atomic<bool> stop{false};
    Opened steady;
    const uint32_t id =
        call(*steady.service, R"({"method":"ptz.factory.instance","params":{"channel":0}})").response["result"].asUInt();
    const std::string obj = std::to_string(id);
    std::atomic<unsigned> sequenced{0};
    std::thread sequencer([&] {
        for (unsigned n = 0; !stop; ++n) {
            call(*steady.service, R"({"method":"ptz.stopMove","seq":)" + std::to_string(0x300 + (n & 0xFF)) +
                                      R"(,"object":)" + obj + "}");
            ++sequenced;
        }
    });
    // The steady session has its helper before the others come and go,
    // however late its thread starts.
    while (sequenced == 0)
        std::this_thread::yield();
    for (int round = 0; round < 50; ++round) {
        Opened passing;
        const std::string own = std::to_string(
            call(*passing.service, R"({"method":"ptz.factory.instance","params":{"channel":0}})").response["result"].asUInt());
        call(*passing.service, R"({"method":"ptz.stopMove","seq":770,"object":)" + own + "}");
        call(*passing.service, R"({"method":"ptz.moveContinuously","seq":769,"object":)" + own +
                                   R"(,"params":{"speed":[1]}})");
    }
    stop = true;
    sequencer.join();
    EXPECT_EQ(RPCServer::ptzOrderBook().helpers(COrderBook::moves), 1u);  // only the steady session's
}

// ---- over the program's server ----

// Keeps the procedures attached; reset() reports an event of every kind
// for the channels 1 and 2 to each of them, on the calling thread.
class CEventPtz : public DVRIPTest::TFake<IPtz> {
public:
    enum { status, view, weather, kinds };

    bool attachStatusProc(const EventProc& p) override { return attach(status, p); }
    bool detachStatusProc(const EventProc& p) override { return detach(status, p); }
    bool attachViewRangeStatus(const EventProc& p) override { return attach(view, p); }
    bool detachViewRangeStatus(const EventProc& p) override { return detach(view, p); }
    bool attachWeatherInfo(const EventProc& p) override { return attach(weather, p); }
    bool detachWeatherInfo(const EventProc& p) override { return detach(weather, p); }
    bool reset() override
    {
        static const char* const names[kinds] = {"status", "view", "weather"};
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        for (int kind = 0; kind < kinds; ++kind)
            for (const EventProc& p : m_procs[kind])
                for (int channel = 1; channel <= 2; ++channel) {
                    Json::Value value;
                    value["kind"] = names[kind];
                    value["channel"] = channel;
                    p(channel, value);
                }
        return true;
    }
    size_t attached()
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        return m_procs[status].size() + m_procs[view].size() + m_procs[weather].size();
    }

    std::atomic<int> attaches[kinds] = {};
    std::atomic<int> detaches[kinds] = {};

private:
    bool attach(int kind, const EventProc& p)
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        ++attaches[kind];
        m_procs[kind].push_back(p);
        return true;
    }
    bool detach(int kind, const EventProc& p)
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        ++detaches[kind];
        for (auto it = m_procs[kind].begin(); it != m_procs[kind].end(); ++it)
            if (*it == p) {
                m_procs[kind].erase(it);
                return true;
            }
        return false;
    }
    std::recursive_mutex m_mutex;
    std::vector<EventProc> m_procs[kinds];
};

class PtzServiceTest : public RPCServer::RpcHostFixture {};

TEST_F(PtzServiceTest, EventsReachTheSubscribersOfTheirChannelAndTheSessionDetachesOnce)
{
    CEventPtz ptz;
    TFakePtzFactory<CEventPtz> factory(&ptz);
    startHost();
    EXPECT_EQ(runClient(kClient, "events"), 0);
    EXPECT_TRUE(waitFor([&] { return ptz.attached() == 0; }));
    for (int kind = 0; kind < CEventPtz::kinds; ++kind) {
        EXPECT_EQ(ptz.attaches[kind].load(), 1) << kind;
        EXPECT_EQ(ptz.detaches[kind].load(), 1) << kind;
    }
}

TEST_F(PtzServiceTest, WithoutAComponentEveryMethodAnswersItsCheck)
{
    startHost();
    EXPECT_EQ(runClient(kClient, "checks"), 0);
}

} // namespace
} // namespace CommSvr
} // namespace Comm
} // namespace Zolva
