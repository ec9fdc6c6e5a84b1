#include <gtest/gtest.h>

#include <vector>

#include "netautoadaptor/FrameQueue.h"
#include "netautoadaptor/RateStatistics.h"
#include "netautoadaptor/SharedOptions.h"
#include "netautoadaptor/tests/NaaTestSupport.h"

namespace vl_test_FrameQueueTest {

using namespace Zolva::NetAutoAdaptor;
using Testing::frame;

namespace {

class FrameQueueTest : public ::testing::Test {
protected:
    FrameQueueTest() : options(UserInfo()), queue(&options, 8388608) {}

    void pushLevels(const std::vector<int>& levels, int size = 100)
    {
        for (int level : levels)
            ASSERT_EQ(queue.pushFrame(frame(level, size)), 0) << "level " << level;
    }

    std::vector<int> poppedLevels()
    {
        std::vector<int> levels;
        CFrameQueue::FramePtr f;
        while (queue.popFrame(f) == 0)
            levels.push_back(f->getLevel());
        return levels;
    }

    CSharedOptions options;
    CFrameQueue queue;
};

TEST_F(FrameQueueTest, CountsPerLevelAndPriorityFirst)
{
    pushLevels({1, 3, 2});
    ASSERT_EQ(queue.pushFrame(frame(levelPriority, 40)), 0);
    EXPECT_EQ(queue.frameSize(0), 4);
    EXPECT_EQ(queue.dataLength(0), 340);
    EXPECT_EQ(queue.frameSize(3), 1);
    EXPECT_EQ(queue.frameSize(levelPriority), 1);
    EXPECT_EQ(queue.dataLength(levelPriority), 40);
    EXPECT_EQ(queue.topLevel(), 3);
    EXPECT_EQ(queue.freeSpace(), 8388608u - 340u);
    CFrameQueue::FramePtr peek;
    ASSERT_EQ(queue.getFrame(peek), 0);
    EXPECT_EQ(peek->getLevel(), levelPriority);
    EXPECT_EQ(poppedLevels(), (std::vector<int>{levelPriority, 1, 3, 2}));
    EXPECT_EQ(queue.frameSize(0), 0);
    EXPECT_EQ(queue.dataLength(0), 0);
}

TEST_F(FrameQueueTest, UnknownLevelsAreRefused)
{
    for (int level : {0, 11, -1, -10, -12}) {
        EXPECT_EQ(queue.pushFrame(frame(level, 10)), -1) << level;
    }
    EXPECT_EQ(queue.frameSize(0), 0);
}

TEST_F(FrameQueueTest, ClearAboveKeyDropsNewestFirstAndStartsTailDrop)
{
    pushLevels({1, 3, 3, 2});
    EXPECT_EQ(queue.clearGTLevel(1), 3);
    EXPECT_EQ(queue.tailDropLevel(), 2);
    EXPECT_EQ(queue.frameSize(0), 1);
    EXPECT_EQ(queue.dataLength(0), 100);
    EXPECT_EQ(queue.pushFrame(frame(3, 10)), -1);  // tail drop
    EXPECT_EQ(queue.pushFrame(frame(2, 10)), -1);
    EXPECT_EQ(queue.pushFrame(frame(1, 10)), 0);   // a key frame ends it
    EXPECT_EQ(queue.tailDropLevel(), 0);
    EXPECT_EQ(queue.pushFrame(frame(3, 10)), 0);
}

TEST_F(FrameQueueTest, TailDropGateByAlgorithm)
{
    // LEVEL_DROP admits a more important level than the one dropped.
    ASSERT_TRUE(options.setAlgorithm(ALG_LEVEL_DROP, 1, nullptr, 0));
    pushLevels({1, 3});
    EXPECT_EQ(queue.clearGTLevel(2), 1);
    EXPECT_EQ(queue.tailDropLevel(), 3);
    EXPECT_EQ(queue.pushFrame(frame(4, 10)), -1);
    EXPECT_EQ(queue.pushFrame(frame(2, 10)), 0);
    EXPECT_EQ(queue.tailDropLevel(), 0);
}

TEST_F(FrameQueueTest, TailDropGateReferenceLevel)
{
    unsigned ref = 2;
    ASSERT_TRUE(options.setAlgorithm(ALG_LGOP_REFI, 1, &ref, 4));
    pushLevels({1, 2, 4});
    EXPECT_EQ(queue.clearGTLevel(3), 1);
    EXPECT_EQ(queue.tailDropLevel(), 4);
    EXPECT_EQ(queue.pushFrame(frame(2, 10)), 0);  // the reference level passes (t != 1)
    EXPECT_EQ(queue.tailDropLevel(), 0);
    // Under a tail drop from the key level the reference frame waits.
    pushLevels({3});
    EXPECT_EQ(queue.clearGOP(1), 4);
    EXPECT_EQ(queue.tailDropLevel(), 1);
    EXPECT_EQ(queue.pushFrame(frame(2, 10)), -1);
}

TEST_F(FrameQueueTest, ClearGTLevelKeepsOlderTailDropAndIgnoresOlderFrames)
{
    pushLevels({1, 5, 2, 1});
    // The newest frame is a key frame: no tail drop starts.
    EXPECT_EQ(queue.clearGTLevel(1), 2);
    EXPECT_EQ(queue.tailDropLevel(), 0);
    EXPECT_EQ(poppedLevels(), (std::vector<int>{1, 1}));
}

TEST_F(FrameQueueTest, ClearAllNormalKeepsPriority)
{
    pushLevels({1, 2, 3});
    ASSERT_EQ(queue.pushFrame(frame(levelPriority, 7)), 0);
    ASSERT_EQ(queue.pushFrame(frame(levelPriority, 8)), 0);
    EXPECT_EQ(queue.clearGTLevel(0), 3);
    EXPECT_EQ(queue.frameSize(0), 2);
    EXPECT_EQ(queue.dataLength(0), 15);
    EXPECT_EQ(queue.topLevel(), 0);
    EXPECT_EQ(queue.clearGTLevel(0), 0);
    EXPECT_EQ(queue.clearGTLevel(levelPriority), 2);
    EXPECT_EQ(queue.dataLength(0), 0);
    EXPECT_EQ(queue.clearGTLevel(42), 0);
}

TEST_F(FrameQueueTest, ClearGOP)
{
    pushLevels({1, 2, 3, 1, 2});
    EXPECT_EQ(queue.clearGOP(1), 3);
    EXPECT_EQ(queue.tailDropLevel(), 0);
    EXPECT_EQ(queue.frameSize(0), 2);

    CFrameQueue other(&options, 1000);
    for (int level : {1, 2, 3})
        ASSERT_EQ(other.pushFrame(frame(level, 10)), 0);
    EXPECT_EQ(other.clearGOP(1), 3);
    EXPECT_EQ(other.tailDropLevel(), 1);
    EXPECT_EQ(other.pushFrame(frame(2, 10)), -1);
    EXPECT_EQ(other.pushFrame(frame(1, 10)), 0);
    // Outside 1..10, and on an empty list, nothing happens.
    EXPECT_EQ(other.clearGOP(0), 0);
    CFrameQueue empty(&options, 1000);
    EXPECT_EQ(empty.clearGOP(1), 0);
    EXPECT_EQ(empty.tailDropLevel(), 0);
}

TEST_F(FrameQueueTest, ReserveDropsLessImportantForKeyFrames)
{
    CFrameQueue small(&options, 1000);
    for (int level : {1, 2, 3})
        ASSERT_EQ(small.pushFrame(frame(level, 300)), 0);
    EXPECT_EQ(small.reserveBufferSize(100, 2), 0);   // fits
    EXPECT_EQ(small.reserveBufferSize(400, 2), -1);  // a normal frame never makes room
    EXPECT_EQ(small.tailDropLevel(), 2);
    EXPECT_EQ(small.frameSize(0), 3);
    EXPECT_EQ(small.reserveBufferSize(400, 1), 2);   // a key frame drops levels 2 and 3
    EXPECT_EQ(small.frameSize(0), 1);
    EXPECT_EQ(small.reserveBufferSize(800, 1), -1);  // still does not fit
    EXPECT_EQ(small.reserveBufferSize(2000, levelPriority), -1);
}

TEST_F(FrameQueueTest, AdjustBufferSizeDropsWholeGroupsThenPriority)
{
    pushLevels({1, 2, 1, 2}, 100);
    ASSERT_EQ(queue.pushFrame(frame(levelPriority, 100)), 0);
    queue.adjustBufferSize(10000);  // larger: nothing dropped
    EXPECT_EQ(queue.frameSize(0), 5);
    queue.adjustBufferSize(300);
    EXPECT_EQ(queue.capacity(), 300u);
    EXPECT_EQ(queue.frameSize(0), 3);  // the oldest group went
    queue.adjustBufferSize(50);
    EXPECT_EQ(queue.frameSize(0), 0);  // then the last group and the priority frame
}

TEST_F(FrameQueueTest, FrameDelayIgnoresPriorityFrames)
{
    EXPECT_EQ(queue.frameDelay(5000), 0u);
    ASSERT_EQ(queue.pushFrame(frame(levelPriority, 10, 100)), 0);
    EXPECT_EQ(queue.frameDelay(5000), 0u);
    ASSERT_EQ(queue.pushFrame(frame(1, 10, 4000)), 0);
    ASSERT_EQ(queue.pushFrame(frame(2, 10, 4500)), 0);
    EXPECT_EQ(queue.frameDelay(5000), 1000u);
}

TEST_F(FrameQueueTest, ShieldAndResetAndDump)
{
    EXPECT_EQ(queue.setShieldLevel(3), 0);
    EXPECT_EQ(queue.setShieldLevel(0), -1);
    EXPECT_EQ(queue.setShieldLevel(11), -1);
    pushLevels({1, 2, 3});
    Testing::LogCollector log;
    queue.dump();
    EXPECT_TRUE(log.contains("ShieldSet:00010000000, Size:0 KB, Count:3, Buffer Queue Details:"));
    EXPECT_TRUE(log.contains("Level:3, Size:100, Count:1"));
    EXPECT_TRUE(log.contains("Level:-11, Size:0, Count:0"));
    queue.clearGTLevel(1);
    queue.reset();
    EXPECT_EQ(queue.frameSize(0), 0);
    EXPECT_EQ(queue.tailDropLevel(), 0);
    log.clear();
    queue.dump();
    EXPECT_TRUE(log.contains("ShieldSet:00000000000"));
}

TEST(RateWindowTest, RollTurnsBytesIntoRates)
{
    RateWindow w;
    w.add(64000, 1000);
    w.add(64000, 1500);
    EXPECT_EQ(w.start, 1000u);
    w.roll(1000);  // same millisecond: nothing changes
    EXPECT_EQ(w.rate, 0u);
    EXPECT_EQ(w.total, 128000u);
    w.roll(2000);
    EXPECT_EQ(w.rate, 1000u);  // 128000 bytes * 8 / 1 s / 1024
    EXPECT_EQ(w.frameRate, 2u);
    EXPECT_EQ(w.total, 0u);
    EXPECT_EQ(w.start, 2000u);
}

TEST(RateStatisticsTest, UpdateRollsBothWindowsOnTheLibraryClock)
{
    Testing::ManualClock::install(10000);
    CSharedOptions options{UserInfo()};
    CRateStatistics stats(&options);
    for (int i = 0; i < 25; ++i)
        stats.addIn(1280);
    stats.addOut(2560);
    Testing::ManualClock::advance(1000);
    uint32_t in = 0, out = 0, est = 7;
    stats.update(in, out, est);
    EXPECT_EQ(in, 250u);
    EXPECT_EQ(out, 20u);
    EXPECT_EQ(est, 0u);
    EXPECT_EQ(stats.getFrameRate(), 25u);
    stats.reset();
    EXPECT_EQ(stats.inWindow().start, 0u);
    Testing::ManualClock::uninstall();
}

}  // namespace

} // namespace vl_test_FrameQueueTest
