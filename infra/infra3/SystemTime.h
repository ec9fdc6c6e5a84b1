// Calendar time record shared by the time, clock and version services.
#pragma once

namespace Zolva {
namespace Infra {

struct SystemTime {
    int year = 0;        // four digits
    int month = 0;       // 1 to 12
    int day = 0;         // 1 to 31
    int weekday = 0;     // 0 Sunday to 6 Saturday
    int hour = 0;        // 0 to 23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

} // namespace Infra
} // namespace Zolva
