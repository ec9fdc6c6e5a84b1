// The PTZ control compact: opcodes to commands, the press-and-hold timers
// (on timers the test fires by hand, and once on real ones racing
// requests), the matrix setting and the factory's channel check.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/local/IPtz.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/compact/CompactFactories.h"
#include "dvrip/src/compact/PtzControlCompact.h"
#include "dvrip/src/compact/tests/DeviceCompactTestSupport.h"
#include "dvrip/src/compact/tests/FakePtz.h"
#include "infra/component/ChannelComponent.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_PtzControlCompactTest {

using DVRIPTest::FakePtz;

// A timer that runs its procedure only when the test fires it.
class ManualTimer : public IPtzTimer {
public:
    bool start(const Infra::CTimer::Proc& proc, unsigned int delay, unsigned int period, unsigned int parameter,
               unsigned int) override
    {
        m_proc = proc;
        m_parameter = parameter;
        started = true;
        lastDelay = delay;
        lastPeriod = period;
        ++starts;
        return true;
    }
    bool stop() override
    {
        bool was = started;
        started = false;
        return was;
    }
    bool stopAndWait() override
    {
        started = false;
        return true;
    }
    // One call, as the timer would make it when due; a one-shot timer ends.
    void fire()
    {
        ASSERT_TRUE(started);
        if (lastPeriod == 0)
            started = false;
        m_proc(m_parameter);
    }

    bool started = false;
    unsigned int lastDelay = 0;
    unsigned int lastPeriod = 0;
    int starts = 0;

private:
    Infra::CTimer::Proc m_proc;
    unsigned int m_parameter = 0;
};

ManualTimer* g_startTimer = nullptr;
ManualTimer* g_stopTimer = nullptr;

std::unique_ptr<IPtzTimer> makeManualTimer(const char* name)
{
    auto timer = std::make_unique<ManualTimer>();
    (std::string(name) == "PtzStartTimer" ? g_startTimer : g_stopTimer) = timer.get();
    return timer;
}

class PtzFixture : public DVRIPTest::DeviceCompactFixture {
protected:
    static constexpr int kChannel = 1;

    void SetUp() override
    {
        DeviceCompactFixture::SetUp();
        m_ptz.caps["Type"] = 1;
        m_ptz.caps["Internal"] = 300;
    }
    void TearDown() override { setPtzTimerMaker(nullptr); }

    void withPtz() { m_ptzFactory = std::make_unique<DVRIPTest::TFakeArgsFactory<Comm::IPtz, int>>(&m_ptz); }

    FakePtz m_ptz;
    std::unique_ptr<DVRIPTest::TFakeArgsFactory<Comm::IPtz, int>> m_ptzFactory;
};

PtzControlRequest start(int opcode, int p1 = 0, int p2 = 0, int p3 = 0)
{
    return PtzControlRequest{0, static_cast<uint8_t>(opcode), p1, p2, p3};
}

PtzControlRequest stop(int opcode, int p1 = 0, int p2 = 0, int p3 = 0)
{
    return PtzControlRequest{1, static_cast<uint8_t>(opcode), p1, p2, p3};
}

struct Step {
    enum Kind { request, fireStart, fireStop } kind;
    PtzControlRequest req;
    bool result;
};

Step ask(const PtzControlRequest& r, bool result = true)
{
    return Step{Step::request, r, result};
}
const Step kFireStart{Step::fireStart, {}, true};
const Step kFireStop{Step::fireStop, {}, true};

struct Sequence {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> calls;
    unsigned int repeatPeriod;  // of the last start of the start timer; 0: never started
    bool startTimerRunning;     // at the end
};

TEST_F(PtzFixture, RequestSequences)
{
    const Sequence sequences[] = {
        {"a held Up: sent at once, then repeated, then stopped the hold time after the last repetition",
         {ask(start(0, 0, 5)), ask(start(0, 0, 5)), kFireStart, kFireStart, kFireStop, ask(start(0, 0, 5))},
         {"start Up 5 0 0 0", "start Up 5 0 0 0", "start Up 5 0 0 0", "stop Up 5 0 0 0", "start Up 5 0 0 0"},
         80,
         false},
        {"zoom repeats every 120 ms",
         {ask(start(4, 0, 3)), ask(start(4, 0, 3)), ask(start(4, 0, 3)), kFireStart},
         {"start ZoomTele 3 0 0 0", "start ZoomTele 3 0 0 0"},
         120,
         true},
        {"a new move while one is held is sent at once, without a stop",
         {ask(start(0, 0, 5)), ask(start(0, 0, 5)), ask(start(1, 0, 5))},
         {"start Up 5 0 0 0", "start Down 5 0 0 0"},
         80,
         false},
        {"an explicit stop answers false and stops the repetition",
         {ask(start(2, 0, 4)), ask(start(2, 0, 4)), ask(stop(2, 9, 4, 6), false)},
         {"start Left 4 0 0 0", "stop Left 9 4 6 0"},
         80,
         false},
        {"tours count from 1",
         {ask(start(36, 3, 7, 8)), ask(start(37, 0)), ask(start(38, 255))},
         {"start AddTour 4 7 8 0", "start DelTour 1 0 0 0", "start ClearTour 256 0 0 0"},
         0,
         false},
        {"StartTour with 76 starts, with 96 stops, with anything else fails",
         {ask(start(15, 2, 0, 76)), ask(start(15, 2, 0, 96)), ask(start(15, 2, 0, 0), false)},
         {"start StartTour 3 0 0 0", "start StopTour 3 0 0 0"},
         0,
         false},
        {"the wiper takes 0 or 1",
         {ask(start(14, 1)), ask(start(14, 0)), ask(start(14, 2), false), ask(start(14, -1), false)},
         {"start Wiper 1 0 0 0", "start Wiper 0 0 0 0"},
         0,
         false},
        {"direct opcodes are their own codes and are not repeated",
         {ask(start(0x70, 5)), ask(start(0x70, 5)), ask(start(0x7F, 1))},
         {"start UpTele 5 0 0 0", "start UpTele 5 0 0 0", "start RightDownWide 1 0 0 0"},
         0,
         false},
        {"opcodes outside the table fail; a code without a name sends nothing",
         {ask(start(70), false), ask(start(0x6F), false), ask(start(0x80), false), ask(start(6))},
         {},
         0,
         false},
        {"positions take all three arguments",
         {ask(start(0x33, 100000, -5, 70000)), ask(start(0x43, -1, 2, 3))},
         {"start Position 100000 -5 70000 0", "start PositionABS -1 2 3 0"},
         0,
         false},
        {"diagonals take the first two arguments",
         {ask(start(32, 1, 2, 3)), ask(start(35, 4, 5, 6))},
         {"start LeftUp 1 2 0 0", "start RightDown 4 5 0 0"},
         0,
         false},
        {"zoom, focus and iris at speed 0 send nothing",
         {ask(start(4), false), ask(start(7), false), ask(start(10), false)},
         {},
         0,
         false},
        {"stops of direct opcodes use the opcode; other opcodes past the table stop nothing",
         {ask(stop(0x70, 2), false), ask(stop(0x50), false), ask(stop(0xFF), false)},
         {"stop UpTele 2 0 0 0"},
         0,
         false},
    };
    setPtzTimerMaker(&makeManualTimer);
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.what);
        FakePtz ptz;
        ptz.caps = m_ptz.caps;
        DVRIPTest::TFakeArgsFactory<Comm::IPtz, int> factory(&ptz);
        CPtzControlCompact compact(kChannel);
        for (const Step& step : s.steps) {
            switch (step.kind) {
            case Step::request:
                EXPECT_EQ(compact.control(step.req), step.result) << "opcode " << int(step.req.opcode);
                break;
            case Step::fireStart:
                g_startTimer->fire();
                break;
            case Step::fireStop:
                g_stopTimer->fire();
                break;
            }
        }
        EXPECT_EQ(ptz.calls(), s.calls);
        EXPECT_EQ(g_startTimer->starts > 0 ? g_startTimer->lastPeriod : 0u, s.repeatPeriod);
        EXPECT_EQ(g_startTimer->started, s.startTimerRunning);
        if (g_stopTimer->starts > 0) {
            EXPECT_EQ(g_stopTimer->lastDelay, 300u);
        }
        // Every lookup of the PTZ component was for the compact's channel.
        for (const auto& call : factory.calls())
            EXPECT_EQ(std::get<0>(call), kChannel);
    }
    EXPECT_TRUE(m_config.submissions.empty());
}

// The record the 0x12 handler builds: little-endian words.
TEST_F(PtzFixture, RecordAndMissingComponent)
{
    setPtzTimerMaker(&makeManualTimer);
    CPtzControlCompact compact(kChannel);
    uint8_t record[540] = {};
    writeLE32(record + 4, 0x33);
    writeLE32(record + 8, 0x01020304);
    writeLE32(record + 12, 0xFFFFFFFE);
    writeLE32(record + 16, 7);
    // No PTZ component: false, nothing happens.
    EXPECT_FALSE(compact.ptzControl(record));
    withPtz();
    EXPECT_TRUE(compact.ptzControl(record));
    EXPECT_EQ(m_ptz.calls(), std::vector<std::string>{"start Position 16909060 -2 7 0"});
    EXPECT_EQ(compact.getVersion().name, std::string("CPtzControlCompact"));
}

TEST_F(PtzFixture, MatrixSettingOnlyOnAMatrix)
{
    withPtz();
    setPtzTimerMaker(&makeManualTimer);
    CPtzControlCompact compact(kChannel);
    m_config.tables["Ptz"] = parse(R"([{"Address":1},{"Address":2,"Protocol":"X"}])");
    EXPECT_FALSE(compact.control(start(65, 3, 4)));
    EXPECT_TRUE(m_config.submissions.empty());
    m_ptz.caps["Type"] = 2;
    EXPECT_TRUE(compact.control(start(65, 3, 4)));
    EXPECT_EQ(submitted("Ptz"), R"([{"Address":1},{"Address":4,"NumberInMatrixs":3,"Protocol":"X"}])");
    EXPECT_NE(m_config.submissions[0].caller, Manager::IConfigManager::localCaller);
    EXPECT_TRUE(m_ptz.calls().empty());
    // A stored table of another shape is left alone.
    m_config.tables["Ptz"] = parse(R"({"Address":1})");
    EXPECT_FALSE(compact.control(start(65, 3, 4)));
    EXPECT_EQ(m_config.submissions.size(), 1u);
}

// Only the device's channels get a compact: the channel comes from the
// request, and a compact lives as long as the process.
TEST_F(PtzFixture, FactoryRefusesForgedChannels)
{
    initCompactFactories();
    const Component::ComSelChannelInfo login(-1, nullptr, -1);
    using Zolva2ProtocolCompact::IPtzControlCompact;
    Component::TComPtr<IPtzControlCompact> one = Component::getComponentInstance<IPtzControlCompact>(1, login);
    Component::TComPtr<IPtzControlCompact> again = Component::getComponentInstance<IPtzControlCompact>(1, login);
    Component::TComPtr<IPtzControlCompact> three = Component::getComponentInstance<IPtzControlCompact>(3, login);
    ASSERT_TRUE(one);
    EXPECT_EQ(one.get(), again.get());
    ASSERT_TRUE(three);
    EXPECT_NE(three.get(), one.get());
    EXPECT_EQ(static_cast<CPtzControlCompact*>(three.get())->channel(), 3);
    for (int forged : {4, 0xFFFF, -1})
        EXPECT_FALSE(Component::getComponentInstance<IPtzControlCompact>(forged, login)) << forged;
}

// Real timers firing while requests arrive from another thread: the last
// word is always a stop, and nothing runs after the compact is gone.
TEST_F(PtzFixture, RealTimersRacingRequests)
{
    withPtz();
    m_ptz.caps["Internal"] = 20;
    {
        CPtzControlCompact compact(kChannel);
        std::thread client([&compact] {
            for (int i = 0; i < 300; ++i) {
                int step = i % 10;
                if (step < 5)
                    compact.control(start(0, 0, 5));
                else if (step < 8)
                    compact.control(start(4, 0, 2));
                else if (step == 8)
                    compact.control(stop(4, 0, 2));
                else
                    compact.control(start(0x20, 1, 1));
                if (i % 3 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            compact.control(start(1, 0, 3));
        });
        client.join();
        ASSERT_TRUE(DVRIPTest::waitFor([this] {
            std::vector<std::string> calls = m_ptz.calls();
            // Down keeps the second argument of the diagonal before it.
            return !calls.empty() && calls.back() == "stop Down 3 1 0 0";
        })) << [this] {
            std::vector<std::string> calls = m_ptz.calls();
            std::string tail;
            for (size_t i = calls.size() > 8 ? calls.size() - 8 : 0; i < calls.size(); ++i)
                tail += calls[i] + "\n";
            return tail;
        }();
    }
    EXPECT_EQ(m_ptz.calls().back(), "stop Down 3 1 0 0");
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
