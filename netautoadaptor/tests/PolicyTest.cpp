#include <gtest/gtest.h>

#include "infra/infra3/Error.h"
#include "netautoadaptor/NAAManagerImp.h"
#include "netautoadaptor/NAAPolicyImp.h"
#include "netautoadaptor/NaaLog.h"
#include "netautoadaptor/tests/FakeVideoEnc.h"
#include "netautoadaptor/tests/NaaTestSupport.h"

namespace vl_test_PolicyTest {

using namespace Zolva::NetAutoAdaptor;
using Testing::frame;
using Testing::ManualClock;
using Testing::user;
using Zolva::Memory::TSharedPtr;

namespace {

class PolicyTest : public ::testing::Test {
protected:
    void SetUp() override { ManualClock::install(1000); }
    void TearDown() override { ManualClock::uninstall(); }

    TSharedPtr<INAAPolicy> make(int channel = 1, int stream = 0, int uid = 5)
    {
        return INAAPolicy::create(user(channel, stream, uid));
    }
    static CNAAPolicyImp* imp(const TSharedPtr<INAAPolicy>& p) { return dynamic_cast<CNAAPolicyImp*>(p.get()); }

    // A frame stamped with the clock's current time.
    static int push(const TSharedPtr<INAAPolicy>& p, int level, int size = 1000)
    {
        INAAPolicy::FramePtr f = frame(level, size, ManualClock::readMs());
        return p->pushFrame(f);
    }
};

TEST_F(PolicyTest, DefaultConfigurationAndThresholds)
{
    TSharedPtr<INAAPolicy> p = make();
    NAAConfig config;
    p->getConfig(&config);
    EXPECT_EQ(config.policy, 0x100u);
    EXPECT_EQ(config.maxQueueDelay, 8000);
    EXPECT_EQ(config.threshold, 2000);
    EXPECT_EQ(config.statSlot, 2000);
    EXPECT_EQ(config.resumeSlot, 20000);
    CNAAPolicyImp::State s = imp(p)->state();
    EXPECT_EQ(s.low, 50u);
    EXPECT_EQ(s.bot, 2000u);
    EXPECT_EQ(s.med, 5000u);
    EXPECT_EQ(s.top, 8000u);
    EXPECT_EQ(s.dropCountLimit, 2u);
    EXPECT_EQ(p->getFrameRate(), 25);
    EXPECT_FALSE(s.hasEncodeAdjust);

    struct { uint64_t delay; int level; } levels[] = {{0, 0}, {49, 0}, {50, 1}, {1999, 1}, {2000, 2},
                                                     {4999, 2}, {5000, 3}, {7999, 3}, {8000, 4}, {90000, 4}};
    for (auto& c : levels)
        EXPECT_EQ(imp(p)->netLevel(c.delay), c.level) << c.delay;
}

TEST_F(PolicyTest, RefusedConfigurationsKeepThePreviousOne)
{
    TSharedPtr<INAAPolicy> p = make();
    NAAConfig good = NAAConfig::defaults();
    good.threshold = 1000;
    good.maxQueueDelay = 3000;
    ASSERT_EQ(p->config(good), 0);

    struct Bad {
        NAAConfig config;
        const char* message;
    };
    NAAConfig zeroThreshold = good, equal = good, shortSlot = good, earlyResume = good;
    zeroThreshold.threshold = 0;
    equal.maxQueueDelay = equal.threshold;
    shortSlot.statSlot = 999;
    earlyResume.policy = AdjustBitrate;
    earlyResume.resumeSlot = 2999;
    Bad bad[] = {{zeroThreshold, "Unbefitting param,maxQueueDelay:3000 threshold:0, statSlot2000"},
                 {equal, "Unbefitting param,maxQueueDelay:1000 threshold:1000"},
                 {shortSlot, "statSlot999"},
                 {earlyResume, "Unbefitting param,resumeSlot:2999 maxQueueDelay:3000"}};
    for (const Bad& b : bad) {
        Testing::LogCollector log;
        EXPECT_EQ(p->config(b.config), -1);
        EXPECT_TRUE(log.contains(b.message)) << b.message;
        EXPECT_TRUE(log.contains("checkNAAConfig(config) field."));
        NAAConfig now;
        p->getConfig(&now);
        EXPECT_EQ(now.threshold, 1000);
        EXPECT_EQ(now.maxQueueDelay, 3000);
    }
    EXPECT_EQ(imp(p)->state().top, 3000u);
}

TEST_F(PolicyTest, EncoderAdjustmentIsRefusedWithoutABridge)
{
    TSharedPtr<INAAPolicy> p = make();
    NAAConfig config = NAAConfig::defaults();
    config.policy = AdjustBitrate | DropFrame;
    Testing::LogCollector log;
    EXPECT_EQ(p->config(config), -1);
    EXPECT_TRUE(log.contains("Get INAAVideoEnc failed."));
    NAAConfig now;
    p->getConfig(&now);
    EXPECT_EQ(now.policy, 0x100u);
    config.policy = AdjustFramerate;
    EXPECT_EQ(p->config(config), -1);
}

TEST_F(PolicyTest, DefaultStrategyDropsAfterCongestion)
{
    TSharedPtr<INAAPolicy> p = make();
    ASSERT_EQ(push(p, 1), 0);  // first statistics frame: the slot starts
    for (int i = 0; i < 5; ++i) {
        ManualClock::advance(40);
        ASSERT_EQ(push(p, 2), 0);
    }
    EXPECT_FALSE(imp(p)->state().congested);

    // The next key frame 2.5 s later finds the oldest frame 2.5 s old: a
    // statistics tick that sees the delay above Bot.
    ManualClock::advance(2300);
    ASSERT_EQ(push(p, 1), 0);
    CNAAPolicyImp::State s = imp(p)->state();
    EXPECT_TRUE(s.congested);
    EXPECT_EQ(p->frameSize(0), 7);  // one queued key frame: nothing dropped yet

    for (int i = 0; i < 3; ++i) {
        ManualClock::advance(40);
        ASSERT_EQ(push(p, 2), 0);
    }
    // From now on every statistics frame finds two key frames queued and
    // drops the frames above the key level.
    ManualClock::advance(40);
    ASSERT_EQ(push(p, 1), 0);
    EXPECT_EQ(p->frameSize(0), 3);  // the three key frames
    EXPECT_EQ(p->frameSize(2), 0);
    EXPECT_EQ(imp(p)->state().dropCount, 1u);
    // Three key frames: nothing above the key level is left to drop.
    ManualClock::advance(40);
    ASSERT_EQ(push(p, 1), 0);
    EXPECT_EQ(p->frameSize(0), 4);
    EXPECT_EQ(imp(p)->state().dropCount, 2u);
    // Four key frames: drop above level 0, every normal frame before the new one.
    ManualClock::advance(40);
    ASSERT_EQ(push(p, 1), 0);
    EXPECT_EQ(p->frameSize(0), 1);
    EXPECT_EQ(imp(p)->state().dropCount, 3u);
}

TEST_F(PolicyTest, RealtimeStrategyClearsOnEveryStatisticsFrame)
{
    TSharedPtr<INAAPolicy> p = make(2, 1, 3);
    EXPECT_EQ(p->setBufferStrategy(strategyRealtime), 0);
    EXPECT_EQ(imp(p)->state().dropCountLimit, 4u);
    ASSERT_EQ(push(p, 1), 0);
    ManualClock::advance(2500);
    ASSERT_EQ(push(p, 2), 0);
    ASSERT_EQ(push(p, 1), 0);  // tick: congested, then every normal frame goes
    EXPECT_EQ(p->frameSize(0), 1);
    EXPECT_EQ(imp(p)->state().dropCount, 1u);
    ManualClock::advance(10);
    ASSERT_EQ(push(p, 1), 0);  // the earlier key frame goes too
    EXPECT_EQ(p->frameSize(0), 1);
    EXPECT_EQ(imp(p)->state().dropCount, 2u);
    ManualClock::advance(10);
    ASSERT_EQ(push(p, 3), 0);
    INAAPolicy::FramePtr popped;
    ASSERT_EQ(p->popFrame(popped), 0);  // leave only the level-3 frame
    ManualClock::advance(10);
    ASSERT_EQ(push(p, 1), 0);
    EXPECT_EQ(imp(p)->state().dropCount, 3u);
    // Other frames drop nothing without LEVEL_DROP.
    ASSERT_EQ(push(p, 3), 0);
    EXPECT_EQ(p->frameSize(0), 2);
}

TEST_F(PolicyTest, FluencyStrategyDropsOnlyAboveTop)
{
    TSharedPtr<INAAPolicy> p = make();
    p->setBufferStrategy(strategyFluency);
    EXPECT_EQ(imp(p)->state().dropCountLimit, 2u);  // unchanged by fluency
    ASSERT_EQ(push(p, 1), 0);
    ManualClock::advance(100);
    ASSERT_EQ(push(p, 2), 0);
    ManualClock::advance(2900);
    ASSERT_EQ(push(p, 1), 0);  // delay 3000: congested, between Bot and Top
    EXPECT_TRUE(imp(p)->state().congested);
    EXPECT_EQ(p->frameSize(0), 3);
    ManualClock::advance(5100);
    ASSERT_EQ(push(p, 1), 0);  // delay 8100 > Top: drop above level 0
    EXPECT_EQ(p->frameSize(0), 1);
    EXPECT_EQ(imp(p)->state().dropCount, 1u);
}

TEST_F(PolicyTest, StrategyOutsideTheTableIsTheDefault)
{
    TSharedPtr<INAAPolicy> p = make();
    p->setBufferStrategy(strategyRealtime);
    p->setBufferStrategy(3);
    EXPECT_EQ(imp(p)->state().dropCountLimit, 2u);
    EXPECT_EQ(imp(p)->state().bufferStrategy, 3);
}

TEST_F(PolicyTest, LevelZeroAndPriorityFramesSkipTheDecisions)
{
    TSharedPtr<INAAPolicy> p = make();
    EXPECT_EQ(push(p, 0), -1);  // reserved, then refused by the queue as unknown
    EXPECT_EQ(push(p, levelPriority, 50), 0);
    EXPECT_EQ(p->frameSize(levelPriority), 1);
    EXPECT_EQ(p->frameDelay(), 0);
    ManualClock::advance(10);
    ASSERT_EQ(push(p, 2), 0);
    ManualClock::advance(300);
    EXPECT_EQ(p->frameDelay(), 300);
    INAAPolicy::FramePtr out;
    ASSERT_EQ(p->getFrame(out), 0);
    EXPECT_EQ(out->getLevel(), levelPriority);
    ASSERT_EQ(p->popFrame(out), 0);
    EXPECT_EQ(out->getLevel(), levelPriority);
    p->reset();
    EXPECT_EQ(p->frameSize(0), 0);
    EXPECT_EQ(p->popFrame(out), -1);
}

TEST_F(PolicyTest, PlainPathRefusesWhenFull)
{
    TSharedPtr<INAAPolicy> p = make();
    NAAConfig config = NAAConfig::defaults();
    config.policy = 0;
    config.maxDataLength = 2;  // 2 KB
    ASSERT_EQ(p->config(config), 0);
    ASSERT_EQ(push(p, 2, 1500), 0);
    Testing::LogCollector log;
    setNaaLogMask(getNaaLogMask() | logDrop);
    EXPECT_EQ(push(p, 1, 600), -1);
    EXPECT_TRUE(log.contains("Buffer full, level:1, length:600"));
    EXPECT_EQ(push(p, 1, 548), 0);
    // The manager's share no longer reaches a policy with its own length.
    EXPECT_EQ(imp(p)->adjustBufferSize(1 << 20), 0);
    EXPECT_EQ(push(p, 3, 1), -1);
}

TEST_F(PolicyTest, AdaptiveReservationFailureMarksCongestion)
{
    TSharedPtr<INAAPolicy> p = make();
    NAAConfig config = NAAConfig::defaults();
    config.maxDataLength = 1;
    ASSERT_EQ(p->config(config), 0);
    ASSERT_EQ(push(p, 2, 800), 0);
    EXPECT_EQ(push(p, 3, 800), -1);
    EXPECT_TRUE(imp(p)->state().congested);
    EXPECT_EQ(push(p, 3, 100), -1);  // tail drop from level 3 on
    EXPECT_EQ(push(p, 1, 900), 0);   // a key frame makes room and ends it
    EXPECT_EQ(p->frameSize(0), 1);
}

int g_sendCalls = 0;
int g_lockedDuringSend = 0;
int countingSend(INAAPolicy::FramePtr&, INAAPolicy::ILockHelper* lock, const UserInfo* info)
{
    ++g_sendCalls;
    if (lock != nullptr && info != nullptr && info->channel == 1) {
        lock->unlock();
        lock->lock();
        ++g_lockedDuringSend;
    }
    return 0;
}
int otherSend(INAAPolicy::FramePtr&, INAAPolicy::ILockHelper*, const UserInfo*) { return 0; }

TEST_F(PolicyTest, SendProcAttachesOnlyToAFreePlace)
{
    TSharedPtr<INAAPolicy> p = make();
    EXPECT_EQ(p->setSendProc(INAAPolicy::SendProc(&countingSend)), 0);
    EXPECT_EQ(p->setSendProc(INAAPolicy::SendProc(&otherSend)), -1);
    ASSERT_EQ(push(p, 2), 0);
    EXPECT_EQ(push(p, 0), -1);  // called whatever the queue answered
    EXPECT_EQ(g_sendCalls, 2);
    EXPECT_EQ(g_lockedDuringSend, 2);
    EXPECT_EQ(p->setSendProc(INAAPolicy::SendProc()), 0);
    ASSERT_EQ(push(p, 2), 0);
    EXPECT_EQ(g_sendCalls, 2);
    EXPECT_EQ(p->setSendProc(INAAPolicy::SendProc(&otherSend)), 0);
}

int g_sourceCalls = 0;
int pullSource(INAAPolicy::FramePtr& f)
{
    if (++g_sourceCalls > 2)
        return -1;
    f = frame(2, 700);
    return 5;
}

TEST_F(PolicyTest, FrameSourceReplacesTheQueue)
{
    TSharedPtr<INAAPolicy> p = make();
    p->setFrameSource(INAAPolicy::FrameSource(&pullSource));
    ASSERT_EQ(push(p, 2), 0);
    INAAPolicy::FramePtr out;
    EXPECT_EQ(p->popFrame(out), 5);
    EXPECT_EQ(out->getLength(), 700);
    EXPECT_EQ(p->popFrame(out), 5);
    EXPECT_EQ(p->popFrame(out), -1);
    p->setFrameSource(INAAPolicy::FrameSource());
    EXPECT_EQ(p->popFrame(out), 0);
    EXPECT_EQ(out->getLength(), 1000);
}

TEST_F(PolicyTest, MiscellaneousSlots)
{
    TSharedPtr<INAAPolicy> p = make(4, 2, 8);
    p->setUserData(42);
    EXPECT_EQ(p->getUserData(), 42);
    UserInfo info;
    p->getUserInfo(&info);
    EXPECT_EQ(info.channel, 4);
    EXPECT_EQ(info.stream, 2);
    EXPECT_EQ(info.uid, 8);
    unsigned in = 1, out = 1;
    p->getBitRates(in, out);
    EXPECT_EQ(in, 0u);
    EXPECT_EQ(out, 0u);
    p->enableAlgorithm(ALG_LEVEL_DROP);
    EXPECT_EQ(p->setAlgorithm(ALG_LINEADJUST, 1, nullptr, 0), -1);
    p->setShieldLevel(2);
    Testing::LogCollector log;
    p->dump(0);
    EXPECT_TRUE(log.contains("UI[4:2:8]256:8000:2000:2000:20000:0"));
    EXPECT_TRUE(log.contains("UI[4:2:8]0:25:0:0:0:0:50:2000:5000:8000:0:2:1"));
    EXPECT_TRUE(log.contains("UI[4:2:8]Algorithm:000000001"));
    EXPECT_TRUE(log.contains("ShieldSet:00100000000"));
    EXPECT_EQ(p->setNetInfoProc(INAAPolicy::NetInfoProc(), true), -1);
}

TEST_F(PolicyTest, NotImplementedBase)
{
    struct Bare : INAAPolicy {};
    Bare bare;
    INAAPolicy::FramePtr f;
    EXPECT_EQ(bare.pushFrame(f), -1);
    EXPECT_EQ(Zolva::Infra::getLastError(), 0x10030010u);
    EXPECT_EQ(bare.getFrameRate(), -1);
}

}  // namespace

} // namespace vl_test_PolicyTest
