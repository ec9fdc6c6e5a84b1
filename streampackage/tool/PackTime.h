// Calendar helpers of the writers: the packed 32-bit date-time word of the
// ZVAV and ZVPS headers and the clocks the file writers stamp.
//
// Local time here is local standard time: daylight saving is never applied,
// so that a word packed from a time and the time made back from its fields
// (makeLocalTime) agree all year round.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamPackage {

// Packs the local calendar time of `t` (seconds since 1970; 0 = now):
// second bits 0-5, minute 6-11, hour 12-16, day 17-21, month 22-25 (1-12),
// year - 2000 bits 26-31.
uint32_t packDateTime(int64_t t);

// Seconds since 1970 of a local calendar time (month from 1, year in full),
// daylight saving taken as not in effect; -1 when it cannot be represented.
int64_t makeLocalTime(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                      int64_t second);

// Fields of `t` in local standard time; false when `t` cannot be converted.
struct CalendarTime
{
    int year, month, day, hour, minute, second;
};
bool localStandardTime(int64_t t, CalendarTime& out);

// Seconds since 1970 now, and since 1904 (the MP4 epoch).
int64_t currentTime();
int64_t mp4Time();

// Makes currentTime() answer `t` from now on (a negative `t` gives the clock
// back): two writers compared byte for byte then stamp the same creation
// time even when a second turns between their starts.
void fixCurrentTime(int64_t t);

}  // namespace StreamPackage
}  // namespace Zolva
