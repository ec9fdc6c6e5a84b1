// The host-side defaults of a first start: the tables "DVRIP", "Network",
// "VideoStandard", "Language", "Service" are written when absent, and
// "VideoIn" is reset to its eight channel names at every start. Run once by
// the start-up right after "config1" is loaded, through the configuration
// manager with the local-caller marker.
//
// The values below are also the settings dialog's defaults.
#pragma once

#include <cstddef>
#include <string>

namespace Zolva {
namespace Service {

inline constexpr const char* kDefaultServerName = "Vistrel";
inline constexpr const char* kDefaultAccount = "admin";
inline constexpr const char* kDefaultDeviceId = "006609";
inline constexpr int kDefaultRegisterPort = 9500;
inline constexpr int kDefaultTcpPort = 37777;
inline constexpr int kDefaultUdpPort = 37778;
inline constexpr int kVideoInChannels = 8;

// The registration (platform) server a new device points at: this computer,
// until the user names a real one.
std::string defaultRegisterServer();
// The account's default password in plain text (five characters); stored
// scrambled in "Service"."Password".
std::string defaultServicePassword();

// Writes the missing default tables; false without a configuration manager.
bool setDefaultConfig();

// The first network adapter's first IPv4 address as dotted text into
// `buffer` (always terminated); false when no adapter has an address.
bool getFirstAdapterIp(char* buffer, size_t size);

} // namespace Service
} // namespace Zolva
