// Small stateless helpers shared by the stream readers and file analyzers:
// big-endian reads, calendar conversions (including the MP4 epoch and the
// packed date-and-time word of ZVAV headers), ASCII upper-casing and the
// WAVE format tag to audio encode type table.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamParser {

struct SP_FRAME_INFO;

// The date fields of SP_FRAME_INFO, in the same order.
struct SPCalendar {
    int32_t year = 0;  // four digits
    int32_t month = 0; // 1-12
    int32_t day = 0;   // 1-31
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
};

// A four-character code as the big-endian word a byte scan builds from it.
constexpr uint32_t fourcc(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint8_t(s[3]);
}

uint16_t readBE16(const uint8_t* p);
uint32_t readBE24(const uint8_t* p);
uint32_t readBE32(const uint8_t* p);
uint64_t readBE64(const uint8_t* p);
uint16_t readLE16(const uint8_t* p);
uint32_t readLE32(const uint8_t* p);
uint16_t swap16(uint16_t v);
// False when either pointer is null, else whether the 16-bit values they
// point to differ (frame numbers of vendor sub-packets).
bool differs16(const uint8_t* a, const uint8_t* b);

// a-z to A-Z in place over the first `length` bytes; answers length.
int toUpperAscii(char* text, int length);

// ZVAV header bytes 16..19: year = (v >> 26) + 2000, month, day, hour,
// minute, second; nothing is corrected (0 gives 2000-00-00).
SPCalendar unpackDateTime(uint32_t packed);
// Local time of seconds since 1970; all zero when the conversion fails.
SPCalendar timeToCalendar(int64_t seconds);
// MP4 times count from 1904; smaller values are taken as seconds since 1970.
SPCalendar mp4TimeToCalendar(uint64_t seconds);
// The date fields of a frame record, and the other way round.
SPCalendar frameCalendar(const SP_FRAME_INFO& info);
void setFrameCalendar(SP_FRAME_INFO& info, const SPCalendar& calendar);

// The time of the other vendor's stream descriptor (tag 0x40; `d` at its
// tag, 12 bytes): year, month, day, hour, minute, second and the 10-bit
// millisecond. A millisecond field above 999 reads as 999: the time stays
// within its second.
SPCalendar hikDescriptorTime(const uint8_t* d);
// Local time read as standard time (no daylight saving); millisecond ignored.
int64_t calendarToTime(const SPCalendar& calendar);
// Moves the calendar on by `milliseconds`, carrying into seconds, minutes,
// hours and days; a day past the month's end (Gregorian leap years) becomes
// day 1 of the next month, month 13 month 1 of the next year.
void advanceCalendar(SPCalendar& calendar, uint64_t milliseconds);
// Moves the calendar back by `milliseconds`, borrowing from seconds, minutes,
// hours and days; day 1 goes back to the last day of the month before (month
// 1 to month 12 of the year before). With a month outside 1-12 there is no
// month end to borrow from: only the day counts down, and not below day 0 at
// 00:00:00.000, where an undated clock starts. Nothing goes back before the
// year 0.
void rewindCalendar(SPCalendar& calendar, uint64_t milliseconds);
// advanceCalendar or rewindCalendar by the sign of `milliseconds`.
void shiftCalendar(SPCalendar& calendar, int64_t milliseconds);
// Milliseconds of a calendar on one line of time, to tell how far apart two
// are: the days of a date counted on the proleptic Gregorian calendar (a day
// past its month's end runs on into the next), those of a calendar without
// a month as its day field.
int64_t calendarMilliseconds(const SPCalendar& calendar);
// The signed distance from `before` to `now` on a clock of `period` units
// that starts again at 0 (both in 0..period-1): the shorter way round, so a
// time just past the wrap lies a little after one just before it, and a
// time a little before another (a B-frame's) lies before it.
int64_t wrappedDistance(int64_t before, int64_t now, int64_t period);
// The signed distance between two time stamps of the 33-bit 90 kHz clock,
// in its ticks or at 45 kHz (PTS / 2, a 32-bit value):
// the shorter way round the clock, as wrappedDistance. Many writers fill the
// 33-bit field from a 32-bit value, so their clock starts again at half the
// period: a step that is long on the whole clock but within an hour on its
// half is that wrap, and counts as the step on the half.
int64_t ptsDistanceTicks(int64_t before, int64_t now);
int64_t ptsDistance45(uint32_t before, uint32_t now);
// Whole milliseconds of a signed step of a 45 kHz clock. The ticks short of
// a millisecond wait in `rest` (0-44, 0 when the clock is set) for the next
// step, so the steps add up to the distance between their ends.
int64_t ticks45ToMilliseconds(int64_t ticks, int32_t& rest);
// Days of the month (1-12) in the year; 31 for any other month.
int32_t daysInMonth(int32_t month, int32_t year);
// The calendar has a month (1-12): a date whose month ends can be carried
// into and borrowed from.
inline bool hasMonth(const SPCalendar& c)
{
    return c.month >= 1 && c.month <= 12;
}

// WAVE format tag to the library's audio encode type; 0 for an unknown tag.
int32_t waveFormatToEncodeType(uint32_t formatTag);

} // namespace StreamParser
} // namespace Zolva
