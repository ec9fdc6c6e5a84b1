#include <gtest/gtest.h>

#include "dvrip/src/core/ABuffer.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_ABufferTest {

TEST(ABufferTest, GrowsOneStepAboveNeed)
{
    CABuffer b;
    uint8_t bytes[100] = {};
    for (int i = 0; i < 100; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(b.append(bytes, 64), 64);
    EXPECT_EQ(b.size(), 96u);  // a multiple of the step still gets one more step
    EXPECT_EQ(b.append(bytes + 64, 10), 10);
    EXPECT_EQ(b.size(), 96u);
    EXPECT_EQ(b.length(), 74u);
    EXPECT_EQ(b.append(bytes + 74, 26), 26);
    EXPECT_EQ(b.size(), 128u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(b.data()[i], i);
    EXPECT_EQ(b.append(bytes, 0), 0);
}

TEST(ABufferTest, ReserveOnlyOnEmptyAndReset)
{
    CABuffer b;
    EXPECT_EQ(b.append(nullptr, 40), 0);
    EXPECT_EQ(b.size(), 40u);
    EXPECT_EQ(b.length(), 0u);
    EXPECT_EQ(b.append(nullptr, 10), -1);  // storage exists already

    CABuffer c;
    uint8_t x[3] = {1, 2, 3};
    c.append(x, 3);
    EXPECT_EQ(c.append(nullptr, 8), -1);
    EXPECT_EQ(c.length(), 3u);
    c.reset(0);
    EXPECT_EQ(c.length(), 0u);
    EXPECT_NE(c.data(), nullptr);
    EXPECT_EQ(c.size(), 32u);
    c.reset(1);
    EXPECT_EQ(c.data(), nullptr);
    EXPECT_EQ(c.size(), 0u);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
