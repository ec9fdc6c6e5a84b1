// The talkback and mobile-message items of the 0xF4 protocol: the audio
// format of two-way talk, checked against what the audio encoder offers,
// and the event messages, SMS activation and dial-in activation of the
// mobile network, each a switch with a list of telephone numbers.
#pragma once

namespace Zolva {
namespace DVRIP {
namespace Config {

struct F4Request;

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
