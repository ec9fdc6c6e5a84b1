// The computer's own IPv4 addresses, as the settings and the default
// configuration show them: every address of every network interface other
// than loopback, in the order the system lists the interfaces.
#pragma once

#include <string>
#include <vector>

namespace Zolva {
namespace Platform {

// Dotted texts; empty when the interfaces cannot be listed or none has one.
std::vector<std::string> localIPv4Addresses();

} // namespace Platform
} // namespace Zolva
