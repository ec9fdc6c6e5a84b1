// The decoder items of the 0xF4 protocol: decoding capability, channel
// state, buffer policy, decode control, decode tours and tip layout.
#pragma once

namespace Zolva {
namespace DVRIP {
namespace Config {

struct F4Request;

int onQueryDecodeCfg(F4Request& request);
int onQueryDecChannelState(F4Request& request);
int onQueryDecoderPolicy(F4Request& request);
int onSetDecoderPolicy(F4Request& request);
int onSetDecodeControl(F4Request& request);
int onQueryDecodeTourConfig(F4Request& request);
int onSetDecodeTourConfig(F4Request& request);
int onQueryTipLayout(F4Request& request);
int onSetTipLayout(F4Request& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
