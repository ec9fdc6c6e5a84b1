// The TV-wall items of the 0xF4 protocol: the channel combinations that each
// TV output shows in turn, the tour of those combinations, the enabled TV
// outputs and their picture margins.
#pragma once

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

struct F4Request;

// The margins of a TV output ("TVNo" and its element of "VideoOut"), both
// ways. The combination, tour and output texts repeat their lines once
// per window, combination or output, and are written by hand.
extern const TextSpec kTVAdjustText;

int onQueryNVDTVCmb(F4Request& request);
int onSetNVDTVCmb(F4Request& request);
int onAddObjectTVCombin(F4Request& request);
int onDeleteObjectTVCombin(F4Request& request);
int onQueryTVScoutCfg(F4Request& request);
int onModTVScoutCfg(F4Request& request);
int onQueryTVConfig(F4Request& request);
int onSetTVConfig(F4Request& request);
int onQueryTVAdjustConfig(F4Request& request);
int onSetTVAdjustConfig(F4Request& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
