#include "infra/infra3/Time.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace vl_test_TimeTest {

using Zolva::Infra::CTime;

namespace {

void setZone(const char* tz)
{
    setenv("TZ", tz, 1);
    tzset();
}

void expectFields(const CTime& t, int y, int mo, int d, int h, int mi, int s, int wd = -1)
{
    EXPECT_EQ(t.year, y);
    EXPECT_EQ(t.month, mo);
    EXPECT_EQ(t.day, d);
    EXPECT_EQ(t.hour, h);
    EXPECT_EQ(t.minute, mi);
    EXPECT_EQ(t.second, s);
    if (wd >= 0) {
        EXPECT_EQ(t.weekday, wd);
    }
}

} // namespace

// Every day of 1970..2038 and a few times of day, against the C runtime.
TEST(Time, CalendarMatchesTimegmAndGmtime)
{
    setZone("UTC");
    const int times[][3] = {{0, 0, 0}, {12, 34, 56}, {23, 59, 59}};
    int days = 0;
    for (int year = 1970; year <= 2038; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                struct tm tm {};
                tm.tm_year = year - 1900;
                tm.tm_mon = month - 1;
                tm.tm_mday = day;
                time_t midnight = timegm(&tm);
                struct tm check {};
                gmtime_r(&midnight, &check);
                if (check.tm_mday != day) continue; // not a real date
                ++days;
                for (auto& hms : times) {
                    CTime t(year, month, day, hms[0], hms[1], hms[2]);
                    time_t utc = midnight + hms[0] * 3600 + hms[1] * 60 + hms[2];
                    ASSERT_EQ(t.makeTime(), uint64_t(utc)) << year << "-" << month << "-" << day;
                    ASSERT_EQ(t.weekday, check.tm_wday);

                    CTime back{uint64_t(utc)};
                    struct tm g {};
                    gmtime_r(&utc, &g);
                    ASSERT_EQ(back.year, g.tm_year + 1900) << utc;
                    ASSERT_EQ(back.month, g.tm_mon + 1) << utc;
                    ASSERT_EQ(back.day, g.tm_mday) << utc;
                    ASSERT_EQ(back.weekday, g.tm_wday) << utc;
                    ASSERT_EQ(back.hour, g.tm_hour);
                    ASSERT_EQ(back.minute, g.tm_min);
                    ASSERT_EQ(back.second, g.tm_sec);
                }
            }
        }
    }
    EXPECT_EQ(days, 25202); // 69 years, 17 of them leap years
}

TEST(Time, FieldsAreClamped)
{
    struct Case {
        int in[6];
        int out[6];
        int weekday;
    };
    const Case cases[] = {
        {{2018, 2, 30, 25, 10, 70}, {2018, 2, 28, 23, 59, 59}, 3},
        {{2016, 2, 29, 0, 0, 0}, {2016, 2, 29, 0, 0, 0}, 1},
        {{2017, 2, 29, 0, 0, 0}, {2017, 2, 28, 0, 0, 0}, 2},
        {{2000, 2, 30, 0, 0, 0}, {2000, 2, 29, 0, 0, 0}, 2},
        {{1969, 0, 0, -1, -5, -7}, {1970, 1, 1, 0, 0, 0}, 4},
        {{2039, 13, 32, 12, 60, 60}, {2038, 12, 31, 12, 59, 59}, 5},
        {{2000, 3, 1, 0, 0, 0}, {2000, 3, 1, 0, 0, 0}, 3},
        {{2018, 4, 31, 0, 0, 0}, {2018, 4, 30, 0, 0, 0}, 1},
        {{-2147483647 - 1, 2147483647, -2147483647 - 1, 2147483647, 0, 0},
         {1970, 12, 1, 23, 59, 59},
         2},
    };
    for (const Case& c : cases) {
        CTime t(c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5]);
        SCOPED_TRACE(c.in[0]);
        expectFields(t, c.out[0], c.out[1], c.out[2], c.out[3], c.out[4], c.out[5], c.weekday);
    }
    expectFields(CTime(), 1970, 1, 1, 0, 0, 0, 4);
}

TEST(Time, ArithmeticAndComparison)
{
    setZone("UTC");
    CTime a(2018, 3, 1, 0, 0, 0), b(2018, 2, 28, 0, 0, 0);
    EXPECT_EQ(a - b, 86400);
    EXPECT_EQ(b - a, -86400);
    EXPECT_TRUE(b + 86400 == a);
    EXPECT_TRUE(b < a);
    EXPECT_TRUE(a > b);
    EXPECT_FALSE(a < a);
    EXPECT_TRUE(a != b);

    CTime c = a;
    c += -1;
    expectFields(c, 2018, 2, 28, 23, 59, 59, 3);
    c += 366 * 86400; // across 2018-12-31
    expectFields(c, 2019, 3, 1, 23, 59, 59, 5);

    // Arithmetic stays inside the range instead of wrapping.
    expectFields(CTime(1970, 1, 1, 0, 0, 5) + -10, 1970, 1, 1, 0, 0, 0, 4);
    expectFields(CTime(2038, 12, 31, 23, 59, 0) + 3600, 2038, 12, 31, 23, 59, 59, 5);
    expectFields(CTime(2000, 1, 1, 0, 0, 0) + INT64_MAX, 2038, 12, 31, 23, 59, 59);
    expectFields(CTime(2000, 1, 1, 0, 0, 0) + INT64_MIN, 1970, 1, 1, 0, 0, 0);

    // The weekday takes no part in comparison.
    CTime d = a;
    d.weekday = 6;
    EXPECT_TRUE(d == a);
}

// West of Greenwich the first hours after the epoch are still 1969 local
// time: they clamp to the first second instead of wrapping around.
TEST(Time, ZoneBiasNearTheEpoch)
{
    setZone("EST5");
    CTime t(uint64_t(0));
    expectFields(t, 1970, 1, 1, 0, 0, 0, 4);
    CTime u(uint64_t(5 * 3600 + 61));
    expectFields(u, 1970, 1, 1, 0, 1, 1);
    EXPECT_EQ(CTime(2018, 3, 2, 0, 0, 0).makeTime(), 1519966800u); // 05:00 UTC
    CTime far(UINT64_MAX);
    expectFields(far, 2038, 12, 31, 23, 59, 59);

    setZone("CST-8"); // east: local 1970-01-01 00:00 precedes the epoch
    EXPECT_EQ(CTime(1970, 1, 1, 0, 0, 0).makeTime(), 0u);
    EXPECT_EQ(CTime(1970, 1, 1, 8, 0, 1).makeTime(), 1u);
    expectFields(CTime(uint64_t(1519948800)), 2018, 3, 2, 8, 0, 0, 5);
}

TEST(Time, CurrentTimeIsTheWallClock)
{
    setZone("UTC");
    time_t before = time(nullptr);
    CTime now = CTime::getCurrentTime();
    time_t after = time(nullptr);
    EXPECT_GE(now.makeTime(), uint64_t(before));
    EXPECT_LE(now.makeTime(), uint64_t(after));
    EXPECT_EQ(CTime::getFormat(), "yyyy-MM-dd HH:mm:ss");
    uint64_t m1 = CTime::getCurrentMilliSecond();
    uint64_t m2 = CTime::getCurrentMilliSecond();
    EXPECT_LE(m1, m2);
    EXPECT_GE(CTime::getCurrentMicroSecond(), m2 * 1000);
}

// The runtime construction rolls fields over where the calendar one clamps.
TEST(Time, RuntimeConstructionRollsOver)
{
    setZone("UTC0");
    const struct {
        int f[6];
        int want[7]; // year, month, day, hour, minute, second, weekday
    } cases[] = {
        {{2018, 2, 30, 0, 0, 0}, {2018, 3, 2, 0, 0, 0, 5}},
        {{2018, 13, 1, 0, 0, 0}, {2019, 1, 1, 0, 0, 0, 2}},
        {{2018, 3, 1, 24, 0, 70}, {2018, 3, 2, 0, 1, 10, 5}},
        {{2016, 2, 29, 12, 0, 0}, {2016, 2, 29, 12, 0, 0, 1}},
        {{1969, 12, 31, 0, 0, 0}, {1970, 1, 1, 0, 0, 0, 4}},    // before the epoch
        {{2100, 1, 1, 0, 0, 0}, {2038, 1, 19, 3, 14, 7, 2}},    // beyond 32 bits
    };
    for (const auto& c : cases) {
        CTime t = CTime::fromRuntime(c.f[0], c.f[1], c.f[2], c.f[3], c.f[4], c.f[5]);
        expectFields(t, c.want[0], c.want[1], c.want[2], c.want[3], c.want[4], c.want[5],
                     c.want[6]);
    }
    // In range both constructions agree, also away from UTC.
    setZone("CST-8");
    EXPECT_EQ(CTime::fromRuntime(2000, 1, 1, 0, 0, 0), CTime(2000, 1, 1, 0, 0, 0));
    EXPECT_EQ(CTime::fromRuntime(2038, 1, 1, 0, 0, 0), CTime(2038, 1, 1, 0, 0, 0));
}

} // namespace vl_test_TimeTest
