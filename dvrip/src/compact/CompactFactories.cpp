#include "dvrip/src/compact/CompactFactories.h"

#include "dvrip/src/compact/ControlDeviceCompact.h"
#include "dvrip/src/compact/CtrlIFrameCompact.h"
#include "dvrip/src/compact/LocalAlarmSetCompact.h"
#include "dvrip/src/compact/LoginInfoCompact.h"
#include "dvrip/src/compact/ModifyChannelTitleCompact.h"
#include "dvrip/src/compact/NetAlarmInputCompact.h"
#include "dvrip/src/compact/PtzControlCompact.h"
#include "dvrip/src/compact/QueryWorkStateCompact.h"
#include "dvrip/src/compact/ScreenSplitCompact.h"
#include "dvrip/src/compact/ShareCommCompact.h"
#include "dvrip/src/compact/TalkBackCompact.h"
#include "dvrip/src/compact/TimeManagerCompact.h"
#include "dvrip/src/compact/f5compact/F5ServiceCompact.h"

namespace Zolva {
namespace DVRIP {

void initCompactFactories()
{
    // The families in their start-up order; each later family's initialiser
    // joins this list at its place.
    static void (*const initialisers[])() = {
        &initControlDeviceCompactFactory,       // device control
        &initF5ServiceFactory,                  // 0xF5 configuration service
        &initShareCommFactory,                  // serial port
        &initTimeManagerCompactFactory,         // time
        &initQueryWorkStateCompactFactory,      // work state
        &initScreenSplitCompactFactory,         // screen split
        &initCtrlIFrameFactory,                 // I-frame
        &initModifyChannelTitleCompactFactory,  // channel title
        &initNetAlarmInputCompactFactory,       // network alarm input
        &initPtzControlCompactFactory,          // PTZ
        &initLocalAlarmSetCompactFactory,       // local alarm set
        &initTalkBackCompactFactory,            // talkback
        &initLoginInfoCompactFactory,           // login information
    };
    for (void (*init)() : initialisers)
        init();
}

}  // namespace DVRIP
}  // namespace Zolva
