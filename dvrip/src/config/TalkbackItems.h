// The talkback and mobile-message items of the 0xF4 protocol: the audio
// format of two-way talk, checked against what the audio encoder offers,
// and the event messages, SMS activation and dial-in activation of the
// mobile network, each a switch with a list of telephone numbers.
#pragma once

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

struct F4Request;

// The item texts. Talkback: element 0 of "Talkback", shown only (a change
// reads its lines itself). Mobile: the member object of "Mobile"; a change
// converts these keys as described, in line order among the number lines,
// which follow the text by hand.
extern const TextSpec kTalkbackText;
extern const TextSpec kEventMessageText;
extern const TextSpec kSmsActivationText;
extern const TextSpec kDialInActivationText;

int onQueryTalkback(F4Request& request);
int onModTalkback(F4Request& request);
int onQueryMobileEventMessages(F4Request& request);
int onModMobileEventMessages(F4Request& request);
int onQueryMobileSmsActivation(F4Request& request);
int onModMobileSmsActivation(F4Request& request);
int onQueryMobileDialInActivation(F4Request& request);
int onModMobileDialInActivation(F4Request& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
