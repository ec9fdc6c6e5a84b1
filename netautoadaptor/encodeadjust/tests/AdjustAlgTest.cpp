#include <gtest/gtest.h>

#include "netautoadaptor/NaaLog.h"
#include "netautoadaptor/SharedOptions.h"
#include "netautoadaptor/encodeadjust/AdjustAlg.h"
#include "netautoadaptor/tests/NaaTestSupport.h"

namespace vl_test_AdjustAlgTest {

using namespace Zolva::NetAutoAdaptor;

namespace {

VideoFormat fmt(uint32_t bitRate, uint32_t frameRate = 25)
{
    VideoFormat f;
    f.bitRate = bitRate;
    f.frameRate = frameRate;
    return f;
}

class AdjustAlgTest : public ::testing::Test {
protected:
    AdjustAlgTest() : options(UserInfo()), bps(&options) {}

    // min 500, max 4000, then a decrease that leaves cur at 1000.
    void startAt1000()
    {
        ASSERT_TRUE(bps.init(fmt(500, 1), fmt(4000)));
        VideoFormat f = fmt(4000);
        ASSERT_EQ(bps.decrease(1033, f), adjustApplied);
        ASSERT_EQ(bps.cur(), 1000u);
    }

    CSharedOptions options;
    CBPSAdjustAlg bps;
};

TEST_F(AdjustAlgTest, IncreaseGrowsWithEveryStepSinceTheDecrease)
{
    startAt1000();
    VideoFormat f = fmt(1000);
    EXPECT_EQ(bps.increase(0, f), adjustApplied);
    EXPECT_EQ(f.bitRate, 1670u);
    EXPECT_EQ(bps.increase(0, f), adjustApplied);
    EXPECT_EQ(f.bitRate, 2742u);
    EXPECT_EQ(bps.fidelity(), static_cast<int>((2742 - 500) * 100 / 3500));
}

TEST_F(AdjustAlgTest, IncreaseNeverMoreThanDoubles)
{
    ASSERT_TRUE(bps.init(fmt(100, 1), fmt(100000)));
    VideoFormat f = fmt(100000);
    ASSERT_EQ(bps.decrease(1033, f), adjustApplied);  // 1000
    EXPECT_EQ(bps.increase(0, f), adjustApplied);
    EXPECT_EQ(f.bitRate, 2000u);
}

TEST_F(AdjustAlgTest, DecreaseAimsBelowTheMeasuredRate)
{
    ASSERT_TRUE(bps.init(fmt(500, 1), fmt(4000)));
    VideoFormat f = fmt(4000);
    EXPECT_EQ(bps.decrease(1000, f), adjustApplied);
    EXPECT_EQ(f.bitRate, 968u);
    VideoFormat g = fmt(900);
    EXPECT_EQ(bps.decrease(1000, g), adjustNoChange);  // already below the aim
    EXPECT_EQ(g.bitRate, 900u);
    VideoFormat h = fmt(2000);
    EXPECT_EQ(bps.decrease(100, h), adjustApplied);  // clamped to min
    EXPECT_EQ(h.bitRate, 500u);
    EXPECT_EQ(bps.decrease(100, h), adjustAtLimit);
    EXPECT_EQ(bps.fidelity(), 0);
}

TEST_F(AdjustAlgTest, IncreaseAtTheTopAndRestore)
{
    ASSERT_TRUE(bps.init(fmt(500, 1), fmt(4000)));
    VideoFormat f = fmt(4000);
    Testing::LogCollector log;
    Zolva::NetAutoAdaptor::setNaaLogMask(logAdjust);
    EXPECT_EQ(bps.increase(0, f), adjustAtLimit);
    EXPECT_TRUE(log.contains("increase failed, original:4000, cur:4000, max:4000"));
    EXPECT_EQ(bps.restore(f), adjustNoChange);
    f.bitRate = 1000;
    EXPECT_EQ(bps.restore(f), adjustApplied);
    EXPECT_EQ(f.bitRate, 4000u);
    EXPECT_EQ(bps.fidelity(), 100);
}

TEST_F(AdjustAlgTest, PathMemoryReturnsToTheRatesLeft)
{
    unsigned depth = 10;
    ASSERT_TRUE(options.setAlgorithm(ALG_PATH_MEMORY, 1, &depth, 4));
    ASSERT_TRUE(bps.init(fmt(500, 1), fmt(5000)));
    VideoFormat f = fmt(5000);
    for (uint32_t bw : {4130u, 3097u, 2065u}) {  // 4000, 3000, 2000
        ASSERT_EQ(bps.decrease(bw, f), adjustApplied);
    }
    EXPECT_EQ(f.bitRate, 2000u);
    EXPECT_EQ(bps.history(), (std::vector<uint32_t>{5000, 4000, 3000}));
    for (uint32_t expected : {3000u, 4000u, 5000u}) {
        ASSERT_EQ(bps.increase(0, f), adjustApplied);
        EXPECT_EQ(f.bitRate, expected);
    }
    EXPECT_EQ(bps.increase(0, f), adjustAtLimit);
}

TEST_F(AdjustAlgTest, PathMemoryDepthKeepsTheNewest)
{
    unsigned depth = 2;
    ASSERT_TRUE(options.setAlgorithm(ALG_PATH_MEMORY, 1, &depth, 4));
    ASSERT_TRUE(bps.init(fmt(500, 1), fmt(5000)));
    VideoFormat f = fmt(5000);
    for (uint32_t bw : {4130u, 3097u, 2065u})
        ASSERT_EQ(bps.decrease(bw, f), adjustApplied);
    EXPECT_EQ(bps.history(), (std::vector<uint32_t>{5000, 3000}));
}

TEST_F(AdjustAlgTest, LineAdjustClimbsInEqualSteps)
{
    unsigned steps = 4;
    ASSERT_TRUE(options.setAlgorithm(ALG_LINEADJUST, 1, &steps, 4));
    ASSERT_TRUE(bps.init(fmt(500, 1), fmt(4000)));
    VideoFormat f = fmt(4000);
    ASSERT_EQ(bps.decrease(1033, f), adjustApplied);  // 1000; step (4000-1000)/4+1
    for (uint32_t expected : {1751u, 2502u, 3253u, 4000u}) {
        ASSERT_EQ(bps.increase(0, f), adjustApplied);
        EXPECT_EQ(f.bitRate, expected);
    }
}

TEST_F(AdjustAlgTest, FixedStepAndEstimate)
{
    ASSERT_TRUE(options.setAlgorithm(ALG_FIXED_STEP, 1, nullptr, 0));
    startAt1000();
    VideoFormat f = fmt(1000);
    ASSERT_EQ(bps.increase(0, f), adjustApplied);
    EXPECT_EQ(f.bitRate, 1670u);
    ASSERT_EQ(bps.increase(0, f), adjustApplied);  // no growth with the count
    EXPECT_EQ(f.bitRate, 1670u + (4000 - 1670) / 5 + 70);

    unsigned handle = 3;
    ASSERT_TRUE(options.setAlgorithm(ALG_ESTBW_TCP, 1, &handle, 4));
    ASSERT_EQ(bps.increase(3000, f), adjustApplied);
    EXPECT_EQ(f.bitRate, 3000u);
    EXPECT_EQ(bps.increase(100, f), adjustNoChange);  // below the current rate
}

TEST_F(AdjustAlgTest, FrameRateFollowsTheBitRate)
{
    CFPSAdjustAlg fps(&options, new CBPSAdjustAlg(&options));
    ASSERT_TRUE(fps.init(fmt(500, 1), fmt(4500, 25)));
    VideoFormat f = fmt(4500, 25);
    // 2532 * 31 / 32 = 2452, fidelity (2452 - 500) * 100 / 4000 = 48.
    ASSERT_EQ(fps.decrease(2532, f), adjustApplied);
    EXPECT_EQ(f.bitRate, 2452u);
    EXPECT_EQ(fps.fidelity(), 48);
    EXPECT_EQ(f.frameRate, 24u * 48 / 100 + 1);
    // A fidelity of 50 gives 13 frames per second.
    f = fmt(4500, 25);
    CFPSAdjustAlg half(&options, new CBPSAdjustAlg(&options));
    ASSERT_TRUE(half.init(fmt(500, 1), fmt(4500, 25)));
    ASSERT_EQ(half.decrease(2582, f), adjustApplied);  // 2501 -> fidelity 50
    EXPECT_EQ(half.fidelity(), 50);
    EXPECT_EQ(f.frameRate, 13u);
    EXPECT_EQ(half.restore(f), adjustApplied);
    EXPECT_EQ(f.bitRate, 4500u);
    EXPECT_EQ(half.cur(), 25u);
}

TEST_F(AdjustAlgTest, FrameRateWithoutBrother)
{
    CFPSAdjustAlg fps(&options, nullptr);
    Testing::LogCollector log;
    VideoFormat f;
    EXPECT_FALSE(fps.init(f, f));
    EXPECT_EQ(fps.increase(0, f), adjustAtLimit);
    EXPECT_EQ(fps.fidelity(), 100);
    EXPECT_TRUE(log.contains("m_brother != NULL field."));
}

}  // namespace

} // namespace vl_test_AdjustAlgTest
