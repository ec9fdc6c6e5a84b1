#include "dvrip/src/core/PackedTime.h"

#include <algorithm>

#include "infra/infra3/SystemTime.h"

namespace Zolva {
namespace DVRIP {

namespace {

uint32_t field(int value, unsigned bits)
{
    return static_cast<uint32_t>(value) & ((1u << bits) - 1);
}

}  // namespace

uint32_t packDvripTime(const Infra::SystemTime& time)
{
    int year = std::clamp(time.year, 2000, 2063) - 2000;
    return (field(year, 6) << 26) | (field(time.month, 4) << 22) | (field(time.day, 5) << 17) |
           (field(time.hour, 5) << 12) | (field(time.minute, 6) << 6) | field(time.second, 6);
}

Infra::SystemTime unpackDvripTime(uint32_t packed)
{
    Infra::SystemTime time;
    time.year = static_cast<int>(packed >> 26) + 2000;
    time.month = static_cast<int>((packed >> 22) & 0xF);
    time.day = static_cast<int>((packed >> 17) & 0x1F);
    time.hour = static_cast<int>((packed >> 12) & 0x1F);
    time.minute = static_cast<int>((packed >> 6) & 0x3F);
    time.second = static_cast<int>(packed & 0x3F);
    return time;
}

}  // namespace DVRIP
}  // namespace Zolva
