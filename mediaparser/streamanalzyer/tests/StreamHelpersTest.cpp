// Byte-order, calendar and format-tag helpers; calendars moved on and back
// (against the C library's own date arithmetic), distances on a wrapping
// clock and 45 kHz steps whose fractions of a millisecond add up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace vl_test_StreamHelpersTest {

using namespace Zolva::StreamParser;

TEST(StreamHelpers, ByteOrderAndUpperCase)
{
    const uint8_t b[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    EXPECT_EQ(readBE16(b), 0x1234);
    EXPECT_EQ(readBE24(b + 5), 0xBCDEF0u);
    EXPECT_EQ(readBE32(b), 0x12345678u);
    EXPECT_EQ(readBE64(b), 0x123456789ABCDEF0ull);
    EXPECT_EQ(swap16(0x1234), 0x3412);
    char text[] = "avc1 h264-\xE9z Z9";
    EXPECT_EQ(toUpperAscii(text, 12), 12);
    EXPECT_STREQ(text, "AVC1 H264-\xE9Z Z9");
}

TEST(StreamHelpers, Calendars)
{
    SPCalendar c = unpackDateTime(0);
    EXPECT_EQ(c.year, 2000);
    EXPECT_EQ(c.month, 0);
    EXPECT_EQ(c.day, 0);
    c = unpackDateTime(0x54C85187);
    EXPECT_EQ(c.year, 2021);
    EXPECT_EQ(c.month, 3);
    EXPECT_EQ(c.day, 4);
    EXPECT_EQ(c.hour, 5);
    EXPECT_EQ(c.minute, 6);
    EXPECT_EQ(c.second, 7);

    setenv("TZ", "UTC", 1);
    tzset();
    c = mp4TimeToCalendar(2082844800ull);
    EXPECT_EQ(c.year, 1970);
    EXPECT_EQ(c.month, 1);
    EXPECT_EQ(c.day, 1);
    EXPECT_EQ(c.hour, 0);
    c = mp4TimeToCalendar(86400 + 3661);
    EXPECT_EQ(c.day, 2);
    EXPECT_EQ(c.hour, 1);
    EXPECT_EQ(c.minute, 1);
    EXPECT_EQ(c.second, 1);
    c = timeToCalendar(1614834367);
    EXPECT_EQ(calendarToTime(c), 1614834367);
    EXPECT_EQ(c.millisecond, 0);
}

namespace {

std::vector<int> fieldsOf(const SPCalendar& c)
{
    return {c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond};
}

SPCalendar calendar(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    SPCalendar c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    c.millisecond = millisecond;
    return c;
}

constexpr int64_t kDay = 86400000;

} // namespace

TEST(StreamHelpers, ShiftCalendarBackAndOn)
{
    const struct {
        SPCalendar from;
        int64_t ms;
        SPCalendar to;
    } cases[] = {
        // Borrowing from the minute, the hour, the day, a 30-day month.
        {calendar(2024, 5, 15, 10, 0, 0, 0), -1, calendar(2024, 5, 15, 9, 59, 59, 999)},
        {calendar(2024, 5, 15, 0, 0, 0, 0), -1, calendar(2024, 5, 14, 23, 59, 59, 999)},
        {calendar(2024, 5, 1, 0, 0, 0, 0), -1, calendar(2024, 4, 30, 23, 59, 59, 999)},
        // 1 March back into February: 29 days in leap years only.
        {calendar(2024, 3, 1, 0, 0, 0, 0), -1, calendar(2024, 2, 29, 23, 59, 59, 999)},
        {calendar(2023, 3, 1, 0, 0, 0, 0), -1, calendar(2023, 2, 28, 23, 59, 59, 999)},
        {calendar(2100, 3, 1, 12, 0, 0, 0), -(kDay / 2 + 1), calendar(2100, 2, 28, 23, 59, 59, 999)},
        {calendar(2000, 3, 1, 0, 0, 0, 0), -kDay, calendar(2000, 2, 29, 0, 0, 0, 0)},
        // New Year's day back into the year before.
        {calendar(2024, 1, 1, 0, 0, 0, 10), -20, calendar(2023, 12, 31, 23, 59, 59, 990)},
        // Years back: five with two leap days, three from New Year's Eve.
        {calendar(2024, 5, 15, 10, 30, 0, 0), -1827 * kDay, calendar(2019, 5, 15, 10, 30, 0, 0)},
        {calendar(2024, 12, 31, 12, 0, 0, 0), -1096 * kDay - 1, calendar(2021, 12, 31, 11, 59, 59, 999)},
        // Without a month only the day counts down, not below day 0 at
        // midnight.
        {calendar(2024, 0, 5, 1, 0, 0, 0), -2 * kDay, calendar(2024, 0, 3, 1, 0, 0, 0)},
        {calendar(2024, 0, 3, 0, 0, 0, 0), -2 * kDay - 1, calendar(2024, 0, 0, 23, 59, 59, 999)},
        {calendar(2024, 0, 1, 0, 0, 0, 0), -3 * kDay - 1, calendar(2024, 0, 0, 0, 0, 0, 0)},
        {calendar(0, 0, 0, 0, 0, 0, 0), -40, calendar(0, 0, 0, 0, 0, 0, 0)},
        // Nothing before the year 0.
        {calendar(0, 1, 1, 0, 0, 0, 10), -20, calendar(0, 1, 1, 0, 0, 0, 0)},
        {calendar(1, 1, 1, 0, 0, 0, 0), -400 * kDay, calendar(0, 1, 1, 0, 0, 0, 0)},
        {calendar(2024, 13, 2, 0, 0, 0, 0), -kDay, calendar(2024, 13, 1, 0, 0, 0, 0)},
        // A time of day beyond its range, as a descriptor's bit fields may
        // give it: what is left carries forward.
        {calendar(2024, 5, 15, 30, 0, 0, 0), -3600000, calendar(2024, 5, 16, 5, 0, 0, 0)},
        {calendar(2024, 2, 28, 31, 63, 63, 0), -1000, calendar(2024, 2, 29, 8, 4, 2, 0)},
        {calendar(2024, 3, 1, 1, 70, 0, 0), -3 * 3600000, calendar(2024, 2, 29, 23, 10, 0, 0)},
        // On, and not at all.
        {calendar(2023, 12, 31, 23, 59, 59, 990), 20, calendar(2024, 1, 1, 0, 0, 0, 10)},
        {calendar(2024, 5, 15, 10, 30, 0, 0), 0, calendar(2024, 5, 15, 10, 30, 0, 0)},
    };
    for (const auto& c : cases) {
        SPCalendar got = c.from;
        shiftCalendar(got, c.ms);
        EXPECT_EQ(fieldsOf(got), fieldsOf(c.to)) << c.from.year << "-" << c.from.month << "-" << c.from.day << " "
                                                 << c.from.hour << ":" << c.from.minute << " by " << c.ms;
        if (c.ms < 0) {
            SPCalendar back = c.from;
            rewindCalendar(back, uint64_t(-c.ms));
            EXPECT_EQ(fieldsOf(back), fieldsOf(got));
        }
    }
}

// Steps of every size from dates near month, leap-day and year ends, on and
// back, against gmtime of the same second count; a step on is
// advanceCalendar's, and a step back undoes it.
TEST(StreamHelpers, ShiftCalendarAgreesWithTheCLibrary)
{
    const SPCalendar starts[] = {
        calendar(2024, 2, 29, 12, 0, 0, 0),  calendar(2023, 1, 1, 0, 0, 0, 0),
        calendar(2000, 12, 31, 23, 59, 59, 999), calendar(2100, 3, 1, 0, 0, 0, 0),
        calendar(2024, 5, 15, 10, 30, 0, 0),
    };
    const int64_t steps[] = {1, 999, 1000, 59999, 3599999, kDay, 31 * kDay + 7, 95443717, 365 * kDay,
                             366 * kDay + 1, 4 * 366 * kDay + 123, 100 * 365 * kDay + 5};
    for (const SPCalendar& start : starts) {
        struct tm t {};
        t.tm_year = start.year - 1900;
        t.tm_mon = start.month - 1;
        t.tm_mday = start.day;
        t.tm_hour = start.hour;
        t.tm_min = start.minute;
        t.tm_sec = start.second;
        const int64_t startMs = int64_t(timegm(&t)) * 1000 + start.millisecond;
        for (int64_t step : steps) {
            for (int64_t ms : {step, -step}) {
                SCOPED_TRACE(std::to_string(start.year) + "-" + std::to_string(start.month) + "-" +
                             std::to_string(start.day) + " by " + std::to_string(ms));
                const int64_t at = startMs + ms;
                const time_t seconds = time_t(at >= 0 ? at / 1000 : (at - 999) / 1000);
                struct tm want {};
                gmtime_r(&seconds, &want);
                SPCalendar got = start;
                shiftCalendar(got, ms);
                EXPECT_EQ(fieldsOf(got), std::vector<int>({want.tm_year + 1900, want.tm_mon + 1, want.tm_mday,
                                                           want.tm_hour, want.tm_min, want.tm_sec,
                                                           int(at - int64_t(seconds) * 1000)}));
                if (ms > 0) {
                    SPCalendar on = start;
                    advanceCalendar(on, uint64_t(ms));
                    EXPECT_EQ(fieldsOf(on), fieldsOf(got));
                }
                shiftCalendar(got, -ms);
                EXPECT_EQ(fieldsOf(got), fieldsOf(start));
            }
        }
    }
}

TEST(StreamHelpers, WrappedDistance)
{
    // Milliseconds of the 33-bit 90 kHz clock.
    const int64_t period = (int64_t(1) << 33) / 90;
    const struct {
        int64_t before, now, distance;
    } cases[] = {
        {period - 1000, 500, 1500},  // on across the wrap
        {500, period - 1000, -1500}, // back across it
        {period - 1, 0, 1},
        {0, period - 1, -1},
        {1000, 920, -80},            // a B-frame behind the picture decoded before it
        {920, 1000, 80},
        {3600000, 3600000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrappedDistance(c.before, c.now, period), c.distance) << c.before << " to " << c.now;
}

// Time stamps of the 33-bit clock, and of writers that fill it from a
// 32-bit value and start again at 2^32 ticks: past either wrap a step is
// the true step; a B-frame behind the picture before it, and a restart
// further back than an hour from a wrap, stay steps back.
TEST(StreamHelpers, PtsDistanceCountsBothWraps)
{
    const int64_t whole = int64_t(1) << 33;
    const int64_t half = int64_t(1) << 32;
    const int64_t hour = int64_t(3600) * 90000;
    const struct {
        int64_t before, now, distance; // 90 kHz
    } ticks90[] = {
        {whole - 90000, 45000, 135000},
        {45000, whole - 90000, -135000},
        {half - 90000, 45000, 135000},        // the 32-bit writers' wrap
        {45000, half - 90000, -135000},       // a B-frame behind the picture past it
        {half - 90000, half + 45000, 135000}, // a 33-bit clock passing 2^32
        {whole - 1, 0, 1},                    // to the tick: 2^33 ticks are no whole milliseconds
        {90000, 82800, -7200},
        {3600000, 0, -3600000},               // a loop starting again
        {10 * hour, 0, -10 * hour},           // and a long one
        {half - hour - 1, 0, -(half - hour - 1)},
        {half - hour + 1, 0, hour - 1},       // within an hour of 2^32: its wrap
        {3 * hour, 3 * hour, 0},
    };
    for (const auto& c : ticks90)
        EXPECT_EQ(ptsDistanceTicks(c.before, c.now), c.distance) << c.before << " to " << c.now;

    const int64_t hour45 = int64_t(3600) * 45000;
    const struct {
        uint32_t before, now;
        int64_t distance; // 45 kHz
    } ticks[] = {
        {0xFFFFF000u, 0x800u, 0x1800},
        {0x7FFFF000u, 0x800u, 0x1800},     // the 32-bit writers' wrap, halved
        {0x800u, 0x7FFFF000u, -0x1800},
        {0x7FFFF000u, 0x80000800u, 0x1800},
        {1800000, 0, -1800000},
        {uint32_t(10 * hour45), 0, -10 * hour45},
        {uint32_t(0x80000000u - hour45 + 1), 0, hour45 - 1},
    };
    for (const auto& c : ticks)
        EXPECT_EQ(ptsDistance45(c.before, c.now), c.distance) << c.before << " to " << c.now;
}

// The other vendor's stream descriptor: the millisecond is ten bits, the low
// five of byte 10 and the top five of byte 11; values a millisecond cannot
// take read as 999, within the descriptor's second.
TEST(StreamHelpers, HikDescriptorTimeReadsTheWholeMillisecond)
{
    for (int written : {0, 1, 255, 256, 300, 511, 512, 767, 768, 900, 999, 1000, 1023}) {
        const int year = 24, month = 5, day = 15, hour = 23, minute = 59, second = 59;
        const uint8_t d[12] = {0x40, 10, 'H', 'K', 0, 0, uint8_t(year), uint8_t(month << 4 | day >> 1),
                               uint8_t((day & 1) << 7 | hour << 2 | minute >> 4),
                               uint8_t((minute & 0xF) << 4 | second >> 2),
                               uint8_t((second & 3) << 6 | 0x20 | written >> 5), uint8_t((written & 31) << 3 | 5)};
        const SPCalendar c = hikDescriptorTime(d);
        EXPECT_EQ(std::vector<int>({c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond}),
                  std::vector<int>({2024, 5, 15, 23, 59, 59, std::min(written, 999)}))
            << written;
    }
}

TEST(StreamHelpers, Ticks45ToMilliseconds)
{
    const struct {
        int64_t ticks;
        int32_t restIn;
        int64_t ms;
        int32_t restOut;
    } cases[] = {
        {1500, 0, 33, 15}, {1500, 15, 33, 30}, {1500, 30, 34, 0}, {44, 0, 0, 44},   {1, 44, 1, 0},
        {0, 7, 0, 7},      {-1500, 0, -34, 30}, {-1, 0, -1, 44},  {-45, 0, -1, 0},  {-44, 44, 0, 0},
    };
    for (const auto& c : cases) {
        int32_t rest = c.restIn;
        EXPECT_EQ(ticks45ToMilliseconds(c.ticks, rest), c.ms) << c.ticks << " + " << c.restIn;
        EXPECT_EQ(rest, c.restOut) << c.ticks << " + " << c.restIn;
    }

    // Thirty pictures a second for a second: exactly 1000 ms.
    int32_t rest = 0;
    int64_t total = 0;
    for (int k = 0; k < 30; ++k)
        total += ticks45ToMilliseconds(1500, rest);
    EXPECT_EQ(total, 1000);
    EXPECT_EQ(rest, 0);

    // Steps on and back add up to the whole distance, the rest 0-44 on the
    // way.
    const int64_t steps[] = {1500, 1500, -3000, 3003, -1, -44, 45, 7, -4501, 1500, 1800, -1800, 2};
    rest = 0;
    total = 0;
    int64_t ticks = 0;
    for (int64_t step : steps) {
        total += ticks45ToMilliseconds(step, rest);
        ticks += step;
        EXPECT_GE(rest, 0);
        EXPECT_LE(rest, 44);
        EXPECT_EQ(total * 45 + rest, ticks) << "after " << step;
    }
}

TEST(StreamHelpers, WaveFormatTags)
{
    const struct {
        uint32_t tag;
        int32_t type;
    } table[] = {{1, 16}, {2, 13}, {17, 13}, {6, 14}, {7, 10}, {20, 25}, {64, 11}, {68, 8},
                 {80, 31}, {85, 33}, {101, 34}, {255, 26}, {16897, 15}, {3, 0}, {0xFFFE, 0}};
    for (const auto& e : table)
        EXPECT_EQ(waveFormatToEncodeType(e.tag), e.type) << e.tag;
}

} // namespace vl_test_StreamHelpersTest
