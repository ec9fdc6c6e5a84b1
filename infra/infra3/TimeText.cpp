// CTime's text side: format and parse by a pattern, and setting the clock.
#include "infra/infra3/Time.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include <atomic>

#include "infra/infra3/Assert.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/PrintLog.h"

namespace Zolva {
namespace Infra {

namespace {

const char kDefaultSeparator = '-';
const unsigned int kErrorSetTime = 0x1000000E;

enum DateOrder { orderYMD, orderMDY, orderDMY, orderNone };

// Date order from the first 'y', 'M' and 'd' of a format; a missing letter
// counts as after the end. With `rankMissing` several missing letters keep
// the order y, M, d among themselves, so that formatting a time without a
// date (whose pieces are empty anyway) has an order instead of failing.
DateOrder dateOrderOf(std::string_view format, bool rankMissing)
{
    size_t end = format.size();
    auto pos = [&](char c, size_t rank) {
        size_t p = format.find(c);
        return p == std::string_view::npos ? end + (rankMissing ? rank : 0) : p;
    };
    size_t y = pos('y', 0), m = pos('M', 1), d = pos('d', 2);
    if (y < m && m < d) return orderYMD;
    if (m < d && d < y) return orderMDY;
    if (d < m && m < y) return orderDMY;
    return orderNone;
}

std::string number(int value, bool twoDigits)
{
    char text[16];
    std::snprintf(text, sizeof text, twoDigits ? "%02d" : "%d", value);
    return text;
}

size_t count(std::string_view s, char c)
{
    size_t n = 0;
    for (char x : s) n += x == c;
    return n;
}

bool isDateLetter(char c)
{
    return c == 'y' || c == 'M' || c == 'd';
}

std::atomic<CTime::ClockSetter> g_clockSetter{nullptr};

// Sets the wall clock through the C runtime: the local time becomes UTC by
// the zone's rules in force on that date.
bool setPlatformClock(const SystemTime& local)
{
    struct tm tm {};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    tm.tm_isdst = -1;
    time_t utc = mktime(&tm);
    if (utc == time_t(-1)) return false;
    timespec ts{};
    ts.tv_sec = utc;
    ts.tv_nsec = static_cast<long>(local.millisecond) * 1000000L;
    if (ts.tv_nsec < 0 || ts.tv_nsec >= 1000000000L) ts.tv_nsec = 0;
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
}

} // namespace

std::string CTime::format(const char* format, int mask) const
{
    std::string_view fmt = format ? format : "";

    // Date pieces.
    size_t ys = count(fmt, 'y'), ms = count(fmt, 'M'), ds = count(fmt, 'd');
    std::string yearPiece;
    if (ys >= 3) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d", year);
        yearPiece = text;
    } else if (ys >= 1) {
        yearPiece = number(year % 100, true);
    }
    std::string monthPiece = ms == 0 ? "" : number(month, ms >= 2);
    std::string dayPiece = ds == 0 ? "" : number(day, ds >= 2);

    DateOrder order = orderYMD;
    if (mask & fmtDateOrder) {
        order = dateOrderOf(fmt, true);
        ZOLVA_ASSERT(order != orderNone);
    }
    std::string ordered[3];
    switch (order) {
    case orderMDY: ordered[0] = monthPiece; ordered[1] = dayPiece; ordered[2] = yearPiece; break;
    case orderDMY: ordered[0] = dayPiece; ordered[1] = monthPiece; ordered[2] = yearPiece; break;
    default: ordered[0] = yearPiece; ordered[1] = monthPiece; ordered[2] = dayPiece; break;
    }
    // Empty pieces give way to the ones after them.
    std::string pieces[3];
    int n = 0;
    for (const std::string& p : ordered) {
        if (!p.empty()) pieces[n++] = p;
    }

    bool twelveHour = (mask & fmtHourMode) && fmt.find('h') != std::string_view::npos;
    int shownHour = hour;
    if (twelveHour) {
        if (hour > 12) shownHour = hour - 12;
        else if (hour == 0) shownHour = 12;
    }

    std::string out;
    int nextPiece = 0;
    for (size_t i = 0; i < fmt.size();) {
        char c = fmt[i];
        size_t run = 1;
        if (c == 'H' || c == 'h') {
            while (i + run < fmt.size() && (fmt[i + run] == 'H' || fmt[i + run] == 'h')) ++run;
        } else {
            while (i + run < fmt.size() && fmt[i + run] == c) ++run;
        }
        if (c == '-' || c == '.' || c == '/') {
            out += (mask & fmtSeparator) ? c : kDefaultSeparator;
            run = 1;
        } else if (c == 'H' || c == 'h') {
            out += number(shownHour, run >= 2);
        } else if (isDateLetter(c)) {
            if (nextPiece < 3) out += pieces[nextPiece];
            ++nextPiece;
        } else if (c == 'm') {
            out += number(minute, run >= 2);
        } else if (c == 's') {
            out += number(second, run >= 2);
        } else if (c == 't') {
            if (twelveHour) {
                out += hour < 12 ? "AM" : "PM";
            } else {
                while (!out.empty() && out.back() == ' ') out.pop_back();
            }
        } else {
            out.append(run, c);
        }
        i += run;
    }
    return out;
}

void CTime::format(char* buf, size_t size, const char* format, int mask) const
{
    ZOLVA_ASSERT(buf);
    if (size == 0) return;
    std::string text = this->format(format, mask);
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

bool CTime::parse(const char* text, const char* format, int /*mask*/)
{
    int numbers[6] = {};
    int got = 0;
    const char* p = text ? text : "";
    while (got < 6 && *p) {
        long value = 0;
        while (*p >= '0' && *p <= '9') {
            if (value < 100000000) value = value * 10 + (*p - '0');
            ++p;
        }
        numbers[got++] = static_cast<int>(value);
        while (*p && !(*p >= '0' && *p <= '9')) ++p;
    }

    std::string_view fmt = format ? format : "";
    auto fail = [this] {
        year = month = day = hour = minute = second = 0;
        return false;
    };
    switch (dateOrderOf(fmt, false)) {
    case orderYMD: year = numbers[0]; month = numbers[1]; day = numbers[2]; break;
    case orderMDY: month = numbers[0]; day = numbers[1]; year = numbers[2]; break;
    case orderDMY: day = numbers[0]; month = numbers[1]; year = numbers[2]; break;
    case orderNone: break;
    }
    hour = numbers[3];
    minute = numbers[4];
    second = numbers[5];

    if (got < 6) {
        INFRA_LOG(printLevelError, this, "CTime parser input information is not enough.\n");
        return fail();
    }
    if (fmt.find('h') != std::string_view::npos) {
        if (hour >= 13) {
            INFRA_LOG(printLevelError, this,
                      "CTime parser input hour format is not accord with real value format.\n");
            return fail();
        }
        std::string_view t = text ? text : "";
        if (t.find("PM") != std::string_view::npos) {
            if (hour != 12) hour += 12;
        } else if (t.find("AM") != std::string_view::npos) {
            if (hour == 12) hour = 0;
        } else {
            INFRA_LOG(printLevelError, this, "12 hours time point is unclear.\n");
            return fail();
        }
    }
    normalise();
    return true;
}

CTime::ClockSetter CTime::setClockSetter(ClockSetter setter)
{
    return g_clockSetter.exchange(setter);
}

void CTime::setCurrentTime(const SystemTime& time, int tolerance)
{
    static const CTime first = CTime::fromRuntime(2000, 1, 1, 0, 0, 0);
    static const CTime last = CTime::fromRuntime(2038, 1, 1, 0, 0, 0);
    CTime clamped(time);
    if (clamped < first) clamped = first;
    if (clamped > last) clamped = last;

    if (tolerance != 0) {
        int64_t diff = clamped - getCurrentTime();
        if (diff < 0) diff = -diff;
        if (diff <= tolerance) return;
    }

    SystemTime local = clamped;
    local.millisecond = time.millisecond;
    ClockSetter setter = g_clockSetter.load();
    bool ok = setter ? setter(local) : setPlatformClock(local);
    if (!ok) {
        setLastError(kErrorSetTime);
        return;
    }
    printLog(printLevelInfo, "Unknown", __FILE__, "Zolva::Infra::CTime::setCurrentTime",
             __LINE__, "Unknown", "CTime::setCurrentTime() success without callback function\n");
}

void CTime::setCurrentTime(const CTime& time, int tolerance)
{
    SystemTime t = time;
    t.millisecond = 0;
    setCurrentTime(t, tolerance);
}

} // namespace Infra
} // namespace Zolva
