// The process-wide set of sequence ids of logged-in main connections, and
// the calendar-seconds clock that stamps queued messages.
//
// The login inserts a connection's sequence id; tearing a connection down
// erases it; the pre-login gate and the sub-connection request look it up.
// Each operation takes the registry's own lock.
#pragma once

#include <cstdint>

namespace Zolva {
namespace DVRIP {

class LoggedInSeqRegistry {
public:
    static bool find(uint32_t id);
    // 0.
    static int insert(uint32_t id);
    // The number of ids removed (0 or 1).
    static int erase(uint32_t id);
};

// The current local calendar time as seconds since 1970 (UTC).
uint64_t nowSeconds();

}  // namespace DVRIP
}  // namespace Zolva
