// The query and change handlers of four configuration types:
//  - 14, the first dynamic-DNS entry as "user&&password&&address&&port",
//    with the entry's switch in header byte 20 (1: off);
//  - 140, the dynamic-DNS list text (DdnsRecords.h), up to 2047 bytes;
//  - 49, the table "UPnP" as compact JSON; a change must be a JSON object,
//    and takes its "Enable" from the network application's UPnP state;
//  - 19, the time server as "Enable:", "Host:", "Port:", "UpdateInterval:"
//    and "TimeZone:" lines and an empty line, up to 255 bytes; a change
//    needs all five keys.
// Passwords leave masked, a mask written back keeps the stored one, and no
// log line carries one. Run on the DVRIP service thread.
#pragma once

namespace Zolva {
namespace DVRIP {
namespace Config {

struct ConfigRequest;

int queryOldDdns(ConfigRequest& request);
int changeOldDdns(ConfigRequest& request);
int queryDdnsList(ConfigRequest& request);
int queryUPnP(ConfigRequest& request);
int changeUPnP(ConfigRequest& request);
int queryNtp(ConfigRequest& request);
int changeNtp(ConfigRequest& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
