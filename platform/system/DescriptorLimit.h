// The process's limit of open descriptors (RLIMIT_NOFILE). A server that
// holds one descriptor per connection needs more than the usual soft limit
// of 1,024; the hard limit is what the system lets it take.
#pragma once

#include <cstdint>

namespace Zolva {
namespace Platform {

// Raises the soft limit to the hard limit. The soft limit in force
// afterwards, 0 when it cannot be read.
uint64_t raiseDescriptorLimit();

} // namespace Platform
} // namespace Zolva
