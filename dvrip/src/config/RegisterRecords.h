// Members of the table "DVRIP" as the texts of two configuration types: the
// auto-registration text of type 241, "addr::port&&addr::port||enable|id"
// (the platform servers, the switch and the device id), and the stream
// transfer policy of type 133, "0" or "1::<mode>".
#pragma once

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

// A change keeps the number of servers of the table: surplus items are
// ignored, a server without one gets an empty address and port 0.
extern const TextSpec kRegisterText;
// "ImgQlty-First", "Fluency-First" and "Auto" (exact) for "Quality",
// "Fluency" and "AutoAdapt"; "0" for "None". A change naming another mode
// leaves the policy.
extern const TextSpec kTransferPolicyText;

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
