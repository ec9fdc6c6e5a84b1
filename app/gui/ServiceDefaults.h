// Defaults of the service settings that the default configuration and the
// settings dialog's "设为默认" button both write.
#pragma once

#include <string>

namespace Zolva {
namespace Gui {

// The server name shown to clients.
inline constexpr const char* kDefaultServerName = "Vistrel";
// The registration device ID.
inline constexpr const char* kDefaultDeviceId = "006609";
// The DVRIP TCP port shown by the defaults button.
inline constexpr int kDefaultTcpPort = 37777;
// The registration (platform) server: no outside server is named by
// default, so registration goes nowhere until the user sets one.
inline constexpr const char* kDefaultRegisterServerAddress = "127.0.0.1";

// The account's default password in plain text (five characters).
std::string defaultServicePassword();

} // namespace Gui
} // namespace Zolva
