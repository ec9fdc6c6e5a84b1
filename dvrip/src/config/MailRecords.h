// The e-mail settings of configuration type 11: 16 fields joined by "&&"
// over the table "Email" (server ":" port, three receivers, sender, user,
// password, subject, three empty fields, enable, security mode, interval,
// anonymous login, attachments). The password leaves masked and a mask
// written back keeps it; fields a received text lacks leave their members.
#pragma once

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

extern const TextSpec kMailText;

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
