// CTime: local calendar time to the second, valid for 1970 to 2038 (every
// input is clamped into that range), with conversions to and from seconds
// since 1970-01-01 00:00:00 UTC, arithmetic, text and the wall clock.
// A plain value; the static operations may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "infra/infra3/SystemTime.h"

namespace Zolva {
namespace Infra {

class CTime : public SystemTime {
public:
    // Mask bits of format().
    enum {
        fmtSeparator = 1, // keep the format's own '-', '.', '/' (else "-")
        fmtDateOrder = 2, // take the date order from the format's letters
        fmtHourMode = 4,  // a format with 'h' writes the 12-hour clock
    };

    // Operation of the platform that sets the wall clock to a local time;
    // false when the platform refuses.
    using ClockSetter = bool (*)(const SystemTime& localTime);

    // 1970-01-01 00:00:00.
    CTime();
    CTime(int year, int month, int day, int hour, int minute, int second);
    explicit CTime(const SystemTime& time);
    explicit CTime(uint64_t secondsSince1970Utc);

    // The older construction through the C runtime's local time: the fields
    // are not clamped but roll over into the next unit (month 13 is January
    // of the next year, 24:00 is midnight of the next day), and the weekday
    // is the runtime's. Moments outside 1970-01-01 00:00:00 UTC ..
    // 2038-01-19 03:14:07 UTC give the nearer end of that range.
    static CTime fromRuntime(int year, int month, int day, int hour, int minute, int second);

    static CTime getCurrentTime();
    static std::string getFormat();
    // Monotonic ticks since the process started; never go back.
    static uint64_t getCurrentMilliSecond();
    static uint64_t getCurrentMicroSecond();

    uint64_t makeTime() const;
    void breakTime(uint64_t secondsSince1970Utc);

    CTime operator+(int64_t seconds) const;
    CTime& operator+=(int64_t seconds);
    int64_t operator-(const CTime& other) const;
    bool operator==(const CTime& other) const;
    bool operator!=(const CTime& other) const;
    bool operator<(const CTime& other) const;
    bool operator>(const CTime& other) const;

    // Writes the time as text by a pattern such as "yyyy-MM-dd HH:mm:ss"
    // into `buf`, which holds `size` bytes; longer text is cut and always
    // terminated.
    void format(char* buf, size_t size, const char* format, int mask = 0) const;
    std::string format(const char* format, int mask = 0) const;
    // Reads the six numbers of a time from `text` in the date order that
    // `format` shows. False (and the fields zeroed) when the text falls short.
    bool parse(const char* text, const char* format, int mask = 0);

    // Sets the machine's local clock, clamped to 2000-01-01 00:00:00 ..
    // 2038-01-01 00:00:00; nothing happens when the clock is already within
    // `tolerance` seconds (0: always set). A refused setting leaves the last
    // error 0x1000000E.
    static void setCurrentTime(const CTime& time, int tolerance);
    static void setCurrentTime(const SystemTime& time, int tolerance);
    // Replaces the platform operation (tests never touch the real clock);
    // returns the previous one. Null restores the platform's own.
    static ClockSetter setClockSetter(ClockSetter setter);

    // Seconds of this local time counted from 1970-01-01 00:00:00 local,
    // after clamping; the form the arithmetic works in.
    int64_t localSeconds() const;
    void setLocalSeconds(int64_t seconds);

private:
    void normalise();
};

} // namespace Infra
} // namespace Zolva
