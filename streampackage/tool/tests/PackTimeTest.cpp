#include "streampackage/tool/PackTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vl_test_PackTimeTest {

using namespace Zolva::StreamPackage;

namespace {

void pinTimeZone(const char* tz)
{
    setenv("TZ", tz, 1);
    tzset();
}

uint32_t packed(int year, int month, int day, int hour, int minute, int second)
{
    return uint32_t(second) | uint32_t(minute) << 6 | uint32_t(hour) << 12 | uint32_t(day) << 17 |
           uint32_t(month) << 22 | uint32_t(year - 2000) << 26;
}

}  // namespace

TEST(PackDateTime, FieldsOfLocalTime)
{
    pinTimeZone("UTC0");
    // 2021-03-04 05:06:07 UTC.
    EXPECT_EQ(packDateTime(1614834367), 0x54C85187u);
    EXPECT_EQ(packDateTime(1614834367), packed(2021, 3, 4, 5, 6, 7));

    pinTimeZone("JST-9");
    EXPECT_EQ(packDateTime(1614834367), packed(2021, 3, 4, 14, 6, 7));
}

TEST(PackDateTime, StandardTimeAllYearAndRoundTrip)
{
    pinTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 2021-07-01 11:00:00 UTC is 13:00 on a summer wall clock, 12:00 standard.
    EXPECT_EQ(packDateTime(1625137200), packed(2021, 7, 1, 12, 0, 0));
    // Winter: standard time is the wall clock.
    EXPECT_EQ(packDateTime(1610695805), packed(2021, 1, 15, 8, 30, 5));

    for (int64_t t : {int64_t(1625137200), int64_t(1610695805), int64_t(1616893200)}) {
        CalendarTime c{};
        ASSERT_TRUE(localStandardTime(t, c));
        EXPECT_EQ(makeLocalTime(c.year, c.month, c.day, c.hour, c.minute, c.second), t);
    }
}

TEST(PackDateTime, ZeroMeansNow)
{
    pinTimeZone("UTC0");
    int64_t before = currentTime();
    uint32_t now = packDateTime(0);
    int64_t after = currentTime();
    EXPECT_TRUE(now == packDateTime(before) || now == packDateTime(after));
    EXPECT_GE(mp4Time(), after + 2082844800LL);
}

TEST(PackDateTime, MakeLocalTimeRefusesUnrepresentableFields)
{
    pinTimeZone("UTC0");
    EXPECT_EQ(makeLocalTime(2021, 3, 4, 5, 6, 7), 1614834367);
    EXPECT_EQ(makeLocalTime(int64_t(INT32_MIN), 1, 1, 0, 0, 0), -1);
    EXPECT_EQ(makeLocalTime(2021, int64_t(INT32_MIN), 1, 0, 0, 0), -1);
}

} // namespace vl_test_PackTimeTest
