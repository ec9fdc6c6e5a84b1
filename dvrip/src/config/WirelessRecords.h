// The wireless and management-network records of the configuration
// commands: the Wi-Fi client of "eth2" (type 131/0, 200 bytes), the 3G
// modem as "key:value\r\n" lines (131/1), the 3G data-volume control
// (type 129, 96 bytes) and the SNMP agent (type 141, 332 bytes). The Wi-Fi
// keys, the 3G password and the SNMP communities leave masked, and a mask
// written back keeps the stored value.
#pragma once

#include <string>

#include "dvrip/src/core/NameValue.h"
#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

// The Wi-Fi link modes and encryptions by name (NameValue tables).
extern const NameValue kWlanLinkModeNames[];
extern const NameValue kWlanEncryptionNames[];

extern const RecordSpec kWlanRecord;
extern const RecordSpec k3GFluxRecord;
extern const RecordSpec kSnmpRecord;

// The 3G lines, with the modem's state and network types from the network
// application. 1 (and an empty text) without one or without "Wireless".
int getWirelessConfig(std::string& text);
// 1 for an empty text or an unreadable table; 32 (nothing written) for a
// keep-alive outside 0..65535; else the caller word, with 0x02 when the
// work mode changed. Up to 42 "TimeSection" lines fill seven days of six
// sections.
int setWirelessConfig(const std::string& text);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
