// Configuration type 158: the emergency-record pull settings of client
// recorders, named by their MAC text, as "key:value\r\n" lines. A change
// also marks the connection as the one of that client (conn::clientId),
// which the network service looks for when it reports clients online or
// gone.
#pragma once

namespace Zolva {
namespace DVRIP {
namespace Config {

struct ConfigRequest;

// Query ("ClientMac:" line): appends the client's Enable, MaxRecordTime
// and ClientMac lines; nothing (answered as not valid) for an unknown
// client or a failure.
int queryEmergencyRecord(ConfigRequest& request);
// Change ("ClientMac:", "Enable:" and "MaxRecordTime:" lines): the caller
// word, or 1 when a line or a component is missing (nothing is stored, the
// connection keeps its client and no event is raised).
int changeEmergencyRecord(ConfigRequest& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
