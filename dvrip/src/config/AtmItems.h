// The bank-machine (ATM) items of the 0xF4 protocol: the data sources and
// protocols the overlay knows (and the current ones), the overlay settings
// of the table "ATM", and the card transaction and error types of the
// locale.
#pragma once

namespace Zolva {
namespace DVRIP {
namespace Config {

struct F4Request;

int OnQueryATMGeneral(F4Request& request);
int OnQueryATMConfig(F4Request& request);
// Adds channels and switches overlays on; nothing here switches one off.
int OnModATMConfig(F4Request& request);
int OnQueryATMCardTypes(F4Request& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
