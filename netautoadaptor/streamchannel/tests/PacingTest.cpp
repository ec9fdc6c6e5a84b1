#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "netautoadaptor/streamchannel/Assistance.h"
#include "netautoadaptor/streamchannel/Uniform.h"

namespace vl_test_PacingTest {

using namespace Zolva::NetAutoAdaptor;

namespace {

TEST(UniformTest, FreshHandlerSpreadsByTheSlot)
{
    CUniform u;  // the pool's default slot: 10 ms
    EXPECT_EQ(u.slot(), 10);
    EXPECT_EQ(u.blocks(1), 12);
    for (int level = 2; level <= 10; ++level)
        EXPECT_EQ(u.blocks(level), 3) << level;
}

TEST(UniformTest, InitFollowsTheKeyInterval)
{
    CUniform u;
    // 49 frames after a key frame, then a key frame: a key interval of 50.
    u.push(1, 100);
    for (int i = 0; i < 49; ++i)
        u.push(2, 100);
    u.push(1, 100);
    EXPECT_EQ(u.keyInterval(), 50);
    u.init(25, 1);
    EXPECT_EQ(u.blocks(1), 16);  // 185 ms clamped to 160
    EXPECT_EQ(u.blocks(2), 3);   // 37 ms
    // Defaults for a zero rate and a key level outside 1..10.
    u.init(0, 0);
    EXPECT_EQ(u.blocks(1), 16);
}

TEST(UniformTest, BlocksOfAFrame)
{
    CUniform u;
    u.push(1, 100);
    for (int i = 0; i < 49; ++i)
        u.push(2, 100);
    u.push(1, 100);
    u.init(25, 1);

    u.push(2, 1000);  // small: one block
    EXPECT_EQ(u.blocksLeft(), 1);
    int len = -5;
    EXPECT_TRUE(u.nextBlock(len));
    EXPECT_EQ(len, 1000);

    u.push(1, 20000);  // 16 blocks would be below 1400 bytes: 14 blocks of 1400
    EXPECT_EQ(u.blocksLeft(), 14);
    EXPECT_EQ(u.blockSize(), 1400);
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        EXPECT_FALSE(u.nextBlock(len));
        EXPECT_EQ(len, 1400);
        sum += len;
    }
    EXPECT_TRUE(u.nextBlock(len));
    EXPECT_EQ(len, 1800);
    EXPECT_EQ(sum + len, 20000);
    EXPECT_TRUE(u.nextBlock(len));  // beyond the last block: nothing
    EXPECT_EQ(len, 0);

    // Bytes given back come out as one more block.
    u.push(2, 500);
    EXPECT_TRUE(u.nextBlock(len));
    u.giveBack(200, 0);
    EXPECT_EQ(u.blocksLeft(), 1);
    EXPECT_TRUE(u.nextBlock(len));
    EXPECT_EQ(len, 200);
}

TEST(ConstrainTest, QuotaPerWindow)
{
    CConstrain c;
    int len = 100000;
    EXPECT_FALSE(c.acquire(len, 1000));  // never initialised: no limit
    EXPECT_EQ(len, 100000);

    c.init(1000, 500);
    EXPECT_EQ(c.quota(), 64000);
    c.init(8000, 500);
    EXPECT_EQ(c.quota(), 512000);
    len = 600000;
    c.acquire(len, 2000);
    EXPECT_EQ(len, 512000);
    len = 10;
    c.acquire(len, 2100);
    EXPECT_EQ(len, 0);
    c.giveBack(1000, 1);  // unsent bytes come back to the window
    len = 5000;
    c.acquire(len, 2200);
    EXPECT_EQ(len, 1000);
    len = 5000;
    c.acquire(len, 2501);  // a new window
    EXPECT_EQ(len, 5000);
    // Large rates do not overflow.
    c.init(2000000000, 500);
    EXPECT_EQ(c.quota(), 2147483647);
}

TEST(AssistanceTest, WorkerCounts)
{
    EXPECT_EQ(CAssistanceImp::workerCount(0, 1), 1);
    EXPECT_EQ(CAssistanceImp::workerCount(-2, 4), 8);
    EXPECT_EQ(CAssistanceImp::workerCount(16, 2), 16);
    EXPECT_EQ(CAssistanceImp::workerCount(0, 0), 1);
    EXPECT_GE(CAssistanceImp::processorCount(), 1);
}

TEST(AssistanceTest, SlotClamping)
{
    CAssistanceImp* pool = CAssistanceImp::instance();
    AssistanceOptions o;
    struct {
        int ms;
        bool noClamp;
        int slot;
    } cases[] = {{0, false, 1}, {100, false, 40}, {4, false, 4}, {50, true, 50}};
    for (auto& c : cases) {
        pool->setSlot(c.ms, c.noClamp);
        pool->getOptions(o);
        EXPECT_EQ(o.slot, c.slot) << c.ms;
    }
}

TEST(AssistanceTest, InitOnceAndPeriods)
{
    CAssistanceImp* pool = CAssistanceImp::instance();
    pool->setThreadOption(64, 0);
    pool->setSlot(4);
    EXPECT_EQ(pool->init(3), 0);
    EXPECT_EQ(pool->init(7), 0);  // once only
    AssistanceOptions o;
    pool->getOptions(o);
    EXPECT_EQ(o.threadNum, 3);
    ASSERT_EQ(pool->workerSize(), 3u);
    EXPECT_EQ(pool->worker(0)->getPeriod(), 4000);
    pool->setSlot(20);
    EXPECT_EQ(pool->worker(2)->getPeriod(), 20000);
}

TEST(AssistanceTest, PhasesAreSpreadOverOnePeriod)
{
    const uint64_t now = 123456789;
    const uint64_t w0 = CChannelHandler::phaseBase(now, 10000, 0, 4);
    const uint64_t w2 = CChannelHandler::phaseBase(now, 10000, 2, 4);
    EXPECT_EQ(w0 % 10000, 0u);
    EXPECT_LE(w0, now);
    EXPECT_EQ(w2 - w0, 5000u);
    EXPECT_EQ(CChannelHandler::phaseBase(now, 10000, 3, 4) - w0, 7500u);
}

TEST(AssistanceTest, ClockJumpResynchronises)
{
    CChannelHandler w(64, 0, 1, 2);
    w.setPeriod(10000);
    w.restartSchedule(1000000);
    EXPECT_EQ(w.timeBase(), 1005000u);
    // Before the first round: the first deadline is one period after the base.
    EXPECT_EQ(w.nextWait(1000000), 15000);
    // A second later the worker would be a hundred rounds behind.
    EXPECT_EQ(w.nextWait(2000000), 10000);
    EXPECT_EQ(w.timeBase(), 2005000u);
    // Late but within 20 periods: a negative wait, no resynchronisation.
    EXPECT_EQ(w.nextWait(2100000), 2005000 + 10000 - 2100000);
    EXPECT_EQ(w.timeBase(), 2005000u);
}

int g_ticks = 0;
int keepTick(int& state)
{
    state = 1;
    ++g_ticks;
    return 0;
}

TEST(AssistanceTest, ChannelsGoRoundRobin)
{
    CAssistanceImp* pool = CAssistanceImp::instance();
    pool->init(4);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pool->addChannel(Zolva::Memory::TSharedPtr<CStreamChannel>(), CChannelHandler::TickProc(&keepTick),
                                   CChannelHandler::DumpProc()),
                  0);
    }
    EXPECT_EQ(pool->worker(0)->channelCount(), 2u);
    EXPECT_EQ(pool->worker(1)->channelCount(), 1u);
    EXPECT_EQ(pool->worker(3)->channelCount(), 1u);
}

// A channel that waits for data lets its worker sleep instead of ticking
// every slot; a wake (data arrived) brings the ticks back, and a channel
// closed meanwhile still goes. Ticks are counted, never timed.
std::atomic<int> g_idleTicks{0};
std::atomic<bool> g_channelIdle{true};
std::atomic<bool> g_channelOpen{true};
int idleTick(int& state)
{
    state = g_channelOpen ? 2 : 0;
    ++g_idleTicks;
    return 0;
}
bool channelIdle()
{
    return g_channelIdle;
}

bool waitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 6000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(AssistanceTest, IdleWorkerSleepsUntilWoken)
{
    CChannelHandler w(64, 0, 0, 1);
    w.setPeriod(2000);
    ASSERT_EQ(w.addChannel(Zolva::Memory::TSharedPtr<CStreamChannel>(), CChannelHandler::TickProc(&idleTick),
                           CChannelHandler::DumpProc(), CChannelHandler::IdleProc(&channelIdle)),
              0);
    ASSERT_TRUE(waitUntil([&] { return w.idleSleeps() >= 1; }));
    // Asleep, it ticks at most once per second (its bounded wait), not
    // every 2 ms.
    const int asleep = g_idleTicks;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(g_idleTicks - asleep, 2);

    g_channelIdle = false;
    w.wake();
    const int woken = g_idleTicks;
    EXPECT_TRUE(waitUntil([&] { return g_idleTicks >= woken + 20; }));

    g_channelIdle = true;
    ASSERT_TRUE(waitUntil([&] { return w.idleSleeps() >= 2; }));
    g_channelOpen = false;
    w.wake();
    EXPECT_TRUE(waitUntil([&] { return w.channelCount() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return w.isThreadOver(); }));
}

}  // namespace

} // namespace vl_test_PacingTest
