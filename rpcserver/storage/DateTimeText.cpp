#include "rpcserver/storage/DateTimeText.h"

#include <cstdio>

namespace Zolva {
namespace Storage {
namespace StorageSvr {

bool parseDateTime(const std::string& text, Infra::SystemTime& time)
{
    time = Infra::SystemTime();
    // Clients send the C library's reading of this pattern: partial texts
    // and all.
    const int read = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &time.year, &time.month, &time.day, &time.hour,
                                 &time.minute, &time.second);
    if (read == EOF)
        return false;
    return isValidDateTime(time);
}

bool isValidDateTime(const Infra::SystemTime& time)
{
    return time.year >= 1 && time.month >= 1 && time.month <= 12 && time.day >= 1 && time.day <= 31 &&
           time.hour >= 0 && time.hour <= 24 && time.minute >= 0 && time.minute <= 60 && time.second >= 0 &&
           time.second <= 60;
}

std::string formatDateTime(const Infra::SystemTime& time)
{
    // Room for six fields of any int value.
    char text[80];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day,
                                time.hour, time.minute, time.second);
    if (n < 0)
        return std::string();
    return std::string(text, static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1);
}

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
