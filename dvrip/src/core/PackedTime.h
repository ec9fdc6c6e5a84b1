// The 32-bit packed time of the DVRIP records (record files, disks, device
// control, record transfer): bits 26..31 year - 2000, 22..25 month, 17..21
// day, 12..16 hour, 6..11 minute, 0..5 second. Plain functions; any thread.
#pragma once

#include <cstdint>

namespace Zolva {
namespace Infra {
struct SystemTime;
}

namespace DVRIP {

// A year outside 2000..2063 is clamped to the nearer end; every other field
// keeps to its own bits, so no value spills into its neighbour.
uint32_t packDvripTime(const Infra::SystemTime& time);
// The fields of a packed time (year = field + 2000); weekday and
// millisecond are 0.
Infra::SystemTime unpackDvripTime(uint32_t packed);

}  // namespace DVRIP
}  // namespace Zolva
