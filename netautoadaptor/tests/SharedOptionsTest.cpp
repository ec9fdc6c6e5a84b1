#include <gtest/gtest.h>

#include "netautoadaptor/SharedOptions.h"
#include "netautoadaptor/tests/NaaTestSupport.h"

namespace vl_test_SharedOptionsTest {

using namespace Zolva::NetAutoAdaptor;

namespace {

struct AlgCase {
    int alg;
    int state;
    bool withParam;
    unsigned param;
    bool result;
    const char* message;  // expected warning text, or null
};

TEST(SharedOptionsTest, SetAlgorithmTable)
{
    const AlgCase cases[] = {
        {ALG_MIN_BITRATE_RATIO, 1, true, 100, false, "ALG_MIN_BITRATE_RATIO Param error, arg:100."},
        {ALG_MIN_BITRATE_RATIO, 1, true, 0, false, "ALG_MIN_BITRATE_RATIO Param error, arg:0."},
        {ALG_MIN_BITRATE_RATIO, 1, false, 0, false, "ALG_MIN_BITRATE_RATIO Param error."},
        {ALG_LGOP_REFI, 1, true, 1, false, "ALG_LGOP_REFI Param error, arg:1."},
        {ALG_LGOP_REFI, 1, true, 11, false, "ALG_LGOP_REFI Param error, arg:11."},
        {ALG_LGOP_REFI, 1, false, 0, false, "ALG_LGOP_REFI Param error."},
        {ALG_ESTBW_TCP, 1, false, 0, false, "ALG_ESTBW_TCP Param error."},
        {ALG_PATH_MEMORY, 1, false, 0, false, "ALG_PATH_MEMORY Param error."},
        {ALG_LINEADJUST, 1, false, 0, false, "ALG_LINEADJUST Param error."},
        {9, 1, false, 0, false, "Unsupported alg:9."},
        {0, 1, false, 0, false, "Unsupported alg:0."},
        {-3, 1, false, 0, false, "Unsupported alg:-3."},
        {64, 1, false, 0, false, "Invalid alg:64."},
        {ALG_LEVEL_DROP, 1, false, 0, true, nullptr},
        {ALG_RESERVED_4, 1, false, 0, true, nullptr},
        {ALG_LINEADJUST, 2, false, 0, true, nullptr},  // state 2 reads no parameter
    };
    for (const AlgCase& c : cases) {
        CSharedOptions options{UserInfo()};
        Testing::LogCollector log;
        const unsigned param = c.param;
        EXPECT_EQ(options.setAlgorithm(c.alg, c.state, c.withParam ? &param : nullptr, c.withParam ? 4 : 0),
                  c.result)
            << c.alg;
        if (c.message != nullptr) {
            EXPECT_TRUE(log.contains(c.message)) << c.message;
        }
        EXPECT_EQ(options.test(c.alg), c.result) << c.alg;
    }
}

TEST(SharedOptionsTest, ParametersAreKeptAndCleared)
{
    CSharedOptions options{UserInfo()};
    EXPECT_EQ(options.minBitrateRatio(), 50u);
    EXPECT_EQ(options.lgopRefLevel(), 2);
    EXPECT_EQ(options.levelDropLevel(), 3);
    EXPECT_EQ(options.pathMemoryDepth(), 10u);
    EXPECT_EQ(options.lineAdjustSteps(), 2u);

    unsigned v = 99;
    ASSERT_TRUE(options.setAlgorithm(ALG_MIN_BITRATE_RATIO, 1, &v, 4));
    EXPECT_EQ(options.minBitrateRatio(), 99u);
    ASSERT_TRUE(options.setAlgorithm(ALG_MIN_BITRATE_RATIO, 0, &v, 4));
    EXPECT_FALSE(options.test(ALG_MIN_BITRATE_RATIO));
    EXPECT_EQ(options.minBitrateRatio(), 99u);

    v = 10;
    ASSERT_TRUE(options.setAlgorithm(ALG_LGOP_REFI, 1, &v, 4));
    EXPECT_EQ(options.lgopRefLevel(), 10);

    v = 0;
    ASSERT_TRUE(options.setAlgorithm(ALG_PATH_MEMORY, 1, &v, 4));
    EXPECT_EQ(options.pathMemoryDepth(), 10u);

    v = 77;
    ASSERT_TRUE(options.setAlgorithm(ALG_ESTBW_TCP, 1, &v, 4));
    EXPECT_EQ(options.estBwHandle(), 77);
    ASSERT_TRUE(options.setAlgorithm(ALG_ESTBW_TCP, 0, &v, 4));
    EXPECT_EQ(options.estBwHandle(), 0);
    EXPECT_FALSE(options.test(ALG_ESTBW_TCP));
}

TEST(SharedOptionsTest, DumpShowsFlagsAndParameters)
{
    UserInfo info;
    info.channel = 2;
    info.stream = 1;
    info.uid = 9;
    CSharedOptions options(info);
    ASSERT_TRUE(options.setAlgorithm(ALG_FIXED_STEP, 1, nullptr, 0));
    Testing::LogCollector log;
    options.dump();
    EXPECT_TRUE(log.contains("UI[2:1:9]Algorithm:0100000000000000000000000000000000000000000000000000000000000000, "
                             "0:2:10:2:3:50"));
}

}  // namespace

} // namespace vl_test_SharedOptionsTest
