// The decoder items of the 0xF4 protocol: decoding capability, channel
// state, buffer policy, decode control, decode tours and tip layout.
#pragma once

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

struct F4Request;

// The item texts on the tables an item puts together: "DisChn" (the
// channel) and the channel's element. A change reads the keys of its text
// that its description reads (the buffer time; the tip layout; each tour
// key as a list, its n-th value for input n). The capability text, whose
// lines depend on the device class, is written by hand.
extern const TextSpec kDecodeTourText;      // one block per input: "Input"
extern const TextSpec kDecChannelStateText;  // "Info": the decode manager's entry
extern const TextSpec kDecoderPolicyText;    // "DecodeBufferPolicy" and "Channel": its "Channels" element
extern const TextSpec kTipLayoutText;        // "VideoWidget": the channel's element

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
