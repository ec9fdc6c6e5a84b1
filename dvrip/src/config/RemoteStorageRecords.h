// The network-storage record of configuration type 37 (8580 bytes, the
// first "NAS" entry and, for a query, the limits of the first
// "RemoteStorageLimit" entry) and the time-server record behind the NTP
// text of type 19 (268 bytes, "NTP"). The storage password leaves masked
// and a mask written back keeps it.
#pragma once

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

extern const RecordSpec kFtpRecord;
extern const RecordSpec kNtpRecord;

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
