// The IPv4 addresses of the computer's network interfaces, for the settings
// dialog's address list and the default network configuration.
#pragma once

#include <string>
#include <vector>

namespace Zolva {
namespace Platform {

// Dotted IPv4 addresses of every interface except loopback, in the order
// the system lists the interfaces; "0.0.0.0" is left out. False when the
// interfaces cannot be read (the list is then empty).
bool listLocalIpv4Addresses(std::vector<std::string>& addresses);

} // namespace Platform
} // namespace Zolva
