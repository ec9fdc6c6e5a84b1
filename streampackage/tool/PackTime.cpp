#include "streampackage/tool/PackTime.h"

#include <atomic>
#include <climits>
#include <ctime>

namespace Zolva {
namespace StreamPackage {

namespace {

bool fitsInt(int64_t v)
{
    return v >= INT_MIN && v <= INT_MAX;
}

}  // namespace

int64_t makeLocalTime(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                      int64_t second)
{
    int64_t y = year - 1900;
    int64_t m = month - 1;
    if (!fitsInt(y) || !fitsInt(m) || !fitsInt(day) || !fitsInt(hour) || !fitsInt(minute) ||
        !fitsInt(second)) {
        return -1;
    }
    struct tm tm = {};
    tm.tm_year = int(y);
    tm.tm_mon = int(m);
    tm.tm_mday = int(day);
    tm.tm_hour = int(hour);
    tm.tm_min = int(minute);
    tm.tm_sec = int(second);
    tm.tm_isdst = 0;
    return int64_t(mktime(&tm));
}

bool localStandardTime(int64_t t, CalendarTime& out)
{
    time_t tt = time_t(t);
    struct tm local = {};
    if (!localtime_r(&tt, &local)) {
        return false;
    }
    long offset = local.tm_gmtoff;
    if (local.tm_isdst > 0) {
        // The same wall-clock fields read as standard time lie later by the
        // daylight-saving shift; take the shift off the offset.
        struct tm standard = local;
        standard.tm_isdst = 0;
        time_t shifted = mktime(&standard);
        if (shifted != time_t(-1)) {
            offset -= long(shifted - tt);
        }
    }
    time_t wall = tt + offset;
    struct tm fields = {};
    if (!gmtime_r(&wall, &fields)) {
        return false;
    }
    out.year = fields.tm_year + 1900;
    out.month = fields.tm_mon + 1;
    out.day = fields.tm_mday;
    out.hour = fields.tm_hour;
    out.minute = fields.tm_min;
    out.second = fields.tm_sec;
    return true;
}

uint32_t packDateTime(int64_t t)
{
    if (t == 0) {
        t = currentTime();
    }
    CalendarTime c = {};
    if (!localStandardTime(t, c)) {
        return 0;
    }
    return uint32_t(c.second & 0x3F) | (uint32_t(c.minute & 0x3F) << 6) |
           (uint32_t(c.hour & 0x1F) << 12) | (uint32_t(c.day & 0x1F) << 17) |
           (uint32_t(c.month & 0x0F) << 22) | (uint32_t((c.year - 2000) & 0x3F) << 26);
}

namespace {
std::atomic<int64_t> g_fixedTime{-1};
}  // namespace

int64_t currentTime()
{
    const int64_t fixed = g_fixedTime.load(std::memory_order_relaxed);
    return fixed >= 0 ? fixed : int64_t(time(nullptr));
}

void fixCurrentTime(int64_t t)
{
    g_fixedTime.store(t < 0 ? -1 : t, std::memory_order_relaxed);
}

int64_t mp4Time()
{
    return currentTime() + 2082844800LL;
}

}  // namespace StreamPackage
}  // namespace Zolva
