#include "mediaparser/streamanalzyer/StreamHelpers.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace StreamParser {

uint16_t readBE16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

uint32_t readBE24(const uint8_t* p)
{
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

uint32_t readBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint64_t readBE64(const uint8_t* p)
{
    return uint64_t(readBE32(p)) << 32 | readBE32(p + 4);
}

uint16_t readLE16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t readLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool differs16(const uint8_t* a, const uint8_t* b)
{
    return a && b && (a[0] != b[0] || a[1] != b[1]);
}

uint16_t swap16(uint16_t v)
{
    return uint16_t(v << 8 | v >> 8);
}

int toUpperAscii(char* text, int length)
{
    for (int i = 0; text && i < length; ++i) {
        if (text[i] >= 'a' && text[i] <= 'z')
            text[i] = char(text[i] - 'a' + 'A');
    }
    return length;
}

SPCalendar unpackDateTime(uint32_t v)
{
    SPCalendar c;
    c.year = int32_t(v >> 26) + 2000;
    c.month = (v >> 22) & 15;
    c.day = (v >> 17) & 31;
    c.hour = (v >> 12) & 31;
    c.minute = (v >> 6) & 63;
    c.second = v & 63;
    return c;
}

SPCalendar timeToCalendar(int64_t seconds)
{
    SPCalendar c;
    time_t t = time_t(seconds);
    struct tm tmv {};
    if (!localtime_r(&t, &tmv))
        return c;
    c.year = tmv.tm_year + 1900;
    c.month = tmv.tm_mon + 1;
    c.day = tmv.tm_mday;
    c.hour = tmv.tm_hour;
    c.minute = tmv.tm_min;
    c.second = tmv.tm_sec;
    return c;
}

SPCalendar mp4TimeToCalendar(uint64_t seconds)
{
    constexpr uint64_t kFrom1904To1970 = 2082844800ull;
    if (seconds >= kFrom1904To1970)
        seconds -= kFrom1904To1970;
    if (seconds > uint64_t(INT64_MAX))
        return SPCalendar();
    return timeToCalendar(int64_t(seconds));
}

SPCalendar frameCalendar(const SP_FRAME_INFO& info)
{
    SPCalendar c;
    c.year = info.year;
    c.month = info.month;
    c.day = info.day;
    c.hour = info.hour;
    c.minute = info.minute;
    c.second = info.second;
    c.millisecond = info.millisecond;
    return c;
}

void setFrameCalendar(SP_FRAME_INFO& info, const SPCalendar& c)
{
    info.year = c.year;
    info.month = c.month;
    info.day = c.day;
    info.hour = c.hour;
    info.minute = c.minute;
    info.second = c.second;
    info.millisecond = c.millisecond;
}

SPCalendar hikDescriptorTime(const uint8_t* d)
{
    SPCalendar c;
    c.year = d[6] + 2000;
    c.month = d[7] >> 4;
    c.day = ((d[7] << 1) & 0x1F) | d[8] >> 7;
    c.hour = (d[8] >> 2) & 0x1F;
    c.minute = ((d[8] << 4) & 0x3F) | d[9] >> 4;
    c.second = ((d[9] << 2) & 0x3F) | d[10] >> 6;
    // Ten bits: the low five of byte 10 and the top five of byte 11.
    c.millisecond = std::min(((d[10] << 5) | (d[11] >> 3)) & 0x3FF, 999);
    return c;
}

int64_t calendarToTime(const SPCalendar& c)
{
    struct tm tmv {};
    tmv.tm_year = c.year - 1900;
    tmv.tm_mon = c.month - 1;
    tmv.tm_mday = c.day;
    tmv.tm_hour = c.hour;
    tmv.tm_min = c.minute;
    tmv.tm_sec = c.second;
    tmv.tm_isdst = 0;
    return int64_t(mktime(&tmv));
}

namespace {
bool isLeapYear(int32_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
} // namespace

int32_t daysInMonth(int32_t month, int32_t year)
{
    switch (month) {
    case 2: return isLeapYear(year) ? 29 : 28;
    case 4: case 6: case 9: case 11: return 30;
    default: return 31;
    }
}

void advanceCalendar(SPCalendar& c, uint64_t milliseconds)
{
    uint64_t v = uint64_t(uint32_t(c.millisecond)) + milliseconds;
    c.millisecond = int32_t(v % 1000);
    v = uint32_t(c.second) + v / 1000;
    c.second = int32_t(v % 60);
    v = uint32_t(c.minute) + v / 60;
    c.minute = int32_t(v % 60);
    v = uint32_t(c.hour) + v / 60;
    c.hour = int32_t(v % 24);
    // Whole years at a time from New Year's day, so that a large step
    // costs few rounds.
    for (uint64_t days = v / 24; days > 0;) {
        const int32_t yearDays = isLeapYear(c.year) ? 366 : 365;
        if (c.month == 1 && c.day == 1 && days >= uint64_t(yearDays)) {
            days -= uint64_t(yearDays);
            ++c.year;
            continue;
        }
        const int32_t monthDays = daysInMonth(c.month, c.year);
        if (c.day < monthDays && days <= uint64_t(monthDays - c.day)) {
            c.day += int32_t(days);
            break;
        }
        days -= uint64_t(c.day < monthDays ? monthDays - c.day : 0) + 1;
        c.day = 1;
        if (++c.month > 12) {
            c.month = 1;
            ++c.year;
        }
    }
}

void rewindCalendar(SPCalendar& c, uint64_t milliseconds)
{
    constexpr int64_t kDayMs = 86400000;
    // The time of day may hold more than a day (fields a descriptor filled
    // beyond their range); what is left after the step carries forward as
    // advanceCalendar carries it.
    int64_t t = ((int64_t(c.hour) * 60 + c.minute) * 60 + c.second) * 1000 + c.millisecond;
    uint64_t back = milliseconds / uint64_t(kDayMs);
    t -= int64_t(milliseconds % uint64_t(kDayMs));
    if (t < 0) {
        t += kDayMs;
        ++back;
    }
    const uint64_t forward = uint64_t(t / kDayMs);
    t %= kDayMs;
    c.hour = c.minute = c.second = c.millisecond = 0;
    if (forward >= back) {
        advanceCalendar(c, (forward - back) * uint64_t(kDayMs) + uint64_t(t));
        return;
    }
    advanceCalendar(c, uint64_t(t));
    uint64_t days = back - forward;
    if (!hasMonth(c)) {
        const int64_t day = int64_t(c.day) - int64_t(std::min<uint64_t>(days, uint64_t(INT32_MAX)));
        if (day < 0)
            c = SPCalendar{c.year, c.month, 0, 0, 0, 0, 0};
        else
            c.day = int32_t(day);
        return;
    }
    while (days > 0) {
        if (c.day > 0 && uint64_t(c.day) > days) {
            c.day -= int32_t(days);
            break;
        }
        // Whole years at a time from New Year's Eve, as advanceCalendar
        // steps from New Year's day.
        const int32_t yearDays = isLeapYear(c.year) ? 366 : 365;
        if (c.month == 12 && c.day == 31 && days >= uint64_t(yearDays)) {
            days -= uint64_t(yearDays);
            --c.year;
            continue;
        }
        days -= uint64_t(std::max(c.day, 0));
        if (--c.month < 1) {
            c.month = 12;
            --c.year;
        }
        c.day = daysInMonth(c.month, c.year);
    }
    // No date before the year 0.
    if (c.year < 0)
        c = SPCalendar{0, 1, 1, 0, 0, 0, 0};
}

void shiftCalendar(SPCalendar& c, int64_t milliseconds)
{
    if (milliseconds >= 0)
        advanceCalendar(c, uint64_t(milliseconds));
    else
        rewindCalendar(c, uint64_t(0) - uint64_t(milliseconds));
}

int64_t calendarMilliseconds(const SPCalendar& c)
{
    int64_t days = c.day;
    if (hasMonth(c)) {
        const int64_t y = int64_t(c.year) - (c.month <= 2 ? 1 : 0);
        const int64_t era = (y >= 0 ? y : y - 399) / 400;
        const int64_t yearOfEra = y - era * 400;
        const int64_t dayOfYear = (153 * (c.month + (c.month > 2 ? -3 : 9)) + 2) / 5 + c.day - 1;
        days = era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    }
    return ((days * 24 + c.hour) * 60 + c.minute) * 60000 + int64_t(c.second) * 1000 + c.millisecond;
}

int64_t wrappedDistance(int64_t before, int64_t now, int64_t period)
{
    int64_t d = (now - before) % period;
    if (d > period / 2)
        d -= period;
    else if (d < -(period / 2))
        d += period;
    return d;
}

namespace {
// A step of the time stamps' clock `period` units round, an hour being
// `hour` units: the shorter way round, unless only the half clock of the
// 32-bit writers makes it short.
int64_t timeStampDistance(int64_t before, int64_t now, int64_t period, int64_t hour)
{
    // Within the hour without going round: the step as it stands (what the
    // shorter way round gives too).
    const int64_t plain = now - before;
    if (plain <= hour && plain >= -hour)
        return plain;
    const int64_t whole = wrappedDistance(before, now, period);
    if (whole <= hour && whole >= -hour)
        return whole;
    const int64_t half = wrappedDistance(before, now, period / 2);
    return half <= hour && half >= -hour ? half : whole;
}

} // namespace

int64_t ptsDistanceTicks(int64_t before, int64_t now)
{
    return timeStampDistance(before, now, int64_t(1) << 33, int64_t(3600) * 90000);
}

int64_t ptsDistance45(uint32_t before, uint32_t now)
{
    return timeStampDistance(before, now, int64_t(1) << 32, int64_t(3600) * 45000);
}

int64_t ticks45ToMilliseconds(int64_t ticks, int32_t& rest)
{
    const int64_t total = ticks + rest;
    int64_t ms = total / 45;
    int64_t left = total % 45;
    if (left < 0) {
        left += 45;
        --ms;
    }
    rest = int32_t(left);
    return ms;
}

int32_t waveFormatToEncodeType(uint32_t tag)
{
    static const struct {
        uint32_t tag;
        int32_t encodeType;
    } kTable[] = {
        {1, 16},  {2, 13},  {17, 13}, {6, 14},  {7, 10},  {20, 25},   {64, 11},
        {68, 8},  {80, 31}, {85, 33}, {101, 34}, {255, 26}, {16897, 15},
    };
    for (const auto& e : kTable) {
        if (e.tag == tag)
            return e.encodeType;
    }
    return 0;
}

} // namespace StreamParser
} // namespace Zolva
