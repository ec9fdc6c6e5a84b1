#include "infra/infra3/Time.h"

#include <ctime>

#include "infra/infra3/Ticks.h"

namespace Zolva {
namespace Infra {

namespace {

const int kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

const int kFirstYear = 1970;
const int kLastYear = 2038;

bool isLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int monthLength(int year, int month)
{
    return month == 2 && isLeap(year) ? 29 : kDaysPerMonth[month - 1];
}

void normaliseDate(SystemTime& t)
{
    if (t.year < kFirstYear) t.year = kFirstYear;
    if (t.year > kLastYear) t.year = kLastYear;
    if (t.month < 1) t.month = 1;
    if (t.month > 12) t.month = 12;
    if (t.day < 1) t.day = 1;
    int last = monthLength(t.year, t.month);
    if (t.day > last) t.day = last;
}

void normaliseTimeOfDay(SystemTime& t)
{
    if (t.hour < 0) t.hour = 0;
    if (t.hour > 23) {
        t.hour = 23;
        t.minute = 59;
        t.second = 59;
    }
    if (t.minute < 0) t.minute = 0;
    if (t.minute > 59) t.minute = 59;
    if (t.second < 0) t.second = 0;
    if (t.second > 59) t.second = 59;
}

// Days since 1970-01-01 of a normalised date.
int64_t daysSince1970(const SystemTime& t)
{
    int64_t days = int64_t(t.year - 1970) * 365 + (t.year - 1968) / 4 +
                   kDaysBeforeMonth[t.month - 1] + t.day - 1;
    if (isLeap(t.year) && t.month <= 2) --days;
    return days;
}

int weekdayOf(int64_t days)
{
    return static_cast<int>((days + 4) % 7); // 1970-01-01 was a Thursday
}

// Gregorian date of a day count (0 = 1970-01-01, not negative).
void dateFromDays(int64_t days, SystemTime& t)
{
    int year = kFirstYear;
    for (;;) {
        int len = isLeap(year) ? 366 : 365;
        if (days < len) break;
        days -= len;
        ++year;
    }
    int month = 1;
    while (days >= monthLength(year, month)) {
        days -= monthLength(year, month);
        ++month;
    }
    t.year = year;
    t.month = month;
    t.day = static_cast<int>(days) + 1;
}

const int64_t kMaxLocalSeconds = [] {
    SystemTime t;
    t.year = kLastYear;
    t.month = 12;
    t.day = 31;
    return daysSince1970(t) * 86400 + 86399;
}();

// Seconds to add to local standard time to get UTC (positive west of
// Greenwich); daylight saving is not applied.
int64_t timeZoneBias()
{
    tzset();
    return static_cast<int64_t>(timezone);
}

int64_t clampLocal(int64_t seconds)
{
    if (seconds < 0) return 0;
    if (seconds > kMaxLocalSeconds) return kMaxLocalSeconds;
    return seconds;
}

int64_t saturatingAdd(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

} // namespace

CTime::CTime()
{
    setLocalSeconds(0);
}

CTime::CTime(int year_, int month_, int day_, int hour_, int minute_, int second_)
{
    year = year_;
    month = month_;
    day = day_;
    hour = hour_;
    minute = minute_;
    second = second_;
    normalise();
}

CTime::CTime(const SystemTime& time) : SystemTime(time)
{
    millisecond = 0;
    normalise();
}

CTime::CTime(uint64_t secondsSince1970Utc)
{
    breakTime(secondsSince1970Utc);
}

void CTime::normalise()
{
    normaliseDate(*this);
    weekday = weekdayOf(daysSince1970(*this));
    normaliseTimeOfDay(*this);
}

CTime CTime::fromRuntime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    // The runtime's own range was 32 bits of seconds; a failure (-1) or an
    // earlier moment reads as the epoch.
    if (t < 0) t = 0;
    if (t > time_t(INT32_MAX)) t = time_t(INT32_MAX);
    struct tm local {};
    localtime_r(&t, &local);
    CTime r;
    r.year = local.tm_year + 1900;
    r.month = local.tm_mon + 1;
    r.day = local.tm_mday;
    r.weekday = local.tm_wday;
    r.hour = local.tm_hour;
    r.minute = local.tm_min;
    r.second = local.tm_sec;
    return r;
}

CTime CTime::getCurrentTime()
{
    time_t now = time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    return CTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                 tm.tm_sec);
}

std::string CTime::getFormat()
{
    return "yyyy-MM-dd HH:mm:ss";
}

uint64_t CTime::getCurrentMilliSecond()
{
    return Infra::getCurrentMilliSecond();
}

uint64_t CTime::getCurrentMicroSecond()
{
    return Infra::getCurrentMicroSecond();
}

int64_t CTime::localSeconds() const
{
    SystemTime t = *this;
    normaliseDate(t);
    normaliseTimeOfDay(t);
    return daysSince1970(t) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

void CTime::setLocalSeconds(int64_t seconds)
{
    seconds = clampLocal(seconds);
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    dateFromDays(days, *this);
    weekday = weekdayOf(days);
    hour = static_cast<int>(rest / 3600);
    minute = static_cast<int>(rest % 3600 / 60);
    second = static_cast<int>(rest % 60);
}

uint64_t CTime::makeTime() const
{
    // East of Greenwich the first hours of 1970 local precede the epoch;
    // they read as the epoch rather than wrapping to a far future.
    int64_t utc = localSeconds() + timeZoneBias();
    return utc < 0 ? 0 : static_cast<uint64_t>(utc);
}

void CTime::breakTime(uint64_t secondsSince1970Utc)
{
    // Signed: west of Greenwich a moment just after the epoch is still 1969
    // local, which clamps to the first second instead of wrapping.
    int64_t utc = secondsSince1970Utc > uint64_t(INT64_MAX) ? INT64_MAX
                                                             : int64_t(secondsSince1970Utc);
    setLocalSeconds(saturatingAdd(utc, -timeZoneBias()));
}

CTime CTime::operator+(int64_t seconds) const
{
    CTime t(*this);
    t += seconds;
    return t;
}

CTime& CTime::operator+=(int64_t seconds)
{
    setLocalSeconds(saturatingAdd(localSeconds(), seconds));
    return *this;
}

int64_t CTime::operator-(const CTime& other) const
{
    return localSeconds() - other.localSeconds();
}

bool CTime::operator==(const CTime& o) const
{
    return year == o.year && month == o.month && day == o.day && hour == o.hour &&
           minute == o.minute && second == o.second;
}

bool CTime::operator!=(const CTime& o) const
{
    return !(*this == o);
}

bool CTime::operator<(const CTime& o) const
{
    const int a[6] = {year, month, day, hour, minute, second};
    const int b[6] = {o.year, o.month, o.day, o.hour, o.minute, o.second};
    for (int i = 0; i < 6; ++i) {
        if (a[i] != b[i]) return a[i] < b[i];
    }
    return false;
}

bool CTime::operator>(const CTime& o) const
{
    return o < *this;
}

} // namespace Infra
} // namespace Zolva
