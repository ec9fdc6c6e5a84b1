// The IPv4 network record (configuration type 2/0, 88 bytes) and the IPv6
// record (2/1, 468 bytes): rows of the record engine (RecordSpec.h) and the
// converters around them that need more than rows: the "eth0" checks, the
// reboot after an address change, the interface guard of the IPv6 change.
// The DVRIP console reaches the network record through
// installNetRecordAccess.
#pragma once

#include <cstdint>

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

struct ConfigRequest;

extern const RecordSpec kNetRecord;
extern const RecordSpec kNetIPv6Record;

// 0, or 1 (no store, a refused table, "Network" without "eth0").
int getNetConfig(uint8_t* record, uint32_t length);
// The OR of the caller words, 1 on failure, -1 when "Network" has no
// "eth0". A record with a connection limit of 0 writes 1. A changed address
// that the store answers with a reboot request reboots the device.
int setNetConfig(const uint8_t* record, uint32_t length);
int getNetIPv6Config(uint8_t* record, uint32_t length);
// 0 when the store took the "IPv6" table, else 1; also 1 unless the network
// application lists exactly one interface whose name begins with "eth".
int setNetIPv6Config(const uint8_t* record, uint32_t length);
// The 0xC1 change of type 2/1: the record's address, gateway and DNS texts
// must be IPv6 addresses and address and gateway share the record's prefix;
// 0 when the converter took it, -1 otherwise.
int changeNetIPv6(ConfigRequest& request);

// Gives the DVRIP console the network record's get and set.
void installNetRecordAccess();

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
