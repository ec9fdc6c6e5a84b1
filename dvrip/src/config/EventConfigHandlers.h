// The handlers of configuration types 124 (event settings, kind in request
// byte 24) and 125 (work sheets, kind in byte 24 and channel + 1 in byte 25,
// 0 for all): each kind's record size, record count and converter come
// from constant tables.
//
// Type 124 queries answer 16 records for the per-channel and per-input
// kinds (whatever the device has), one for the device events and the alarm
// decoder, and one per input of the alarm component for alarm-in; a kind
// without records, or a table the store refuses, answers "not valid".
// Changes take 16 records at most per channel kind, at least one per alarm
// input for the input kinds, exactly one record for the device events;
// the alarm decoder cannot be changed.
#pragma once

namespace Zolva {
namespace DVRIP {
namespace Config {

struct ConfigRequest;

int queryEventConfig(ConfigRequest& request);
int changeEventConfig(ConfigRequest& request);
// A change of all channels (byte 25 = 0) needs one record per schedule
// that it converts; any other change exactly one.
int queryWorkSheetConfig(ConfigRequest& request);
int changeWorkSheetConfig(ConfigRequest& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
