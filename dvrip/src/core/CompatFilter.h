// "CompatFilter": the command dispatcher installed on every client
// connection. It maps the command byte to one of fifteen handler classes,
// makes the connection's handler of that class on first use and runs its
// state machine for the message.
//
// The handler classes live in the command-handler modules; each module's
// initialiser registers the maker of its slot here. A slot without a maker
// drops its commands like a command without handler.
#pragma once

#include <cstdint>

#include "dvrip/src/core/Filter.h"

namespace Zolva {
namespace DVRIP {

class COperation;

enum CompatSlot : int {
    compatSlotUserLogin = 0,    // 0x0A, 0xA0
    compatSlotAccount = 1,      // 0xA6
    compatSlotInfoProc = 2,     // 0x61
    compatSlotNetKeyBoard = 3,  // 0x98
    compatSlotShareCom = 4,     // 0x20
    compatSlotTestDevice = 5,   // 0x62
    compatSlotSysUpdate = 6,    // 0xC7
    compatSlotRecDownload = 7,  // 0xC2, 0xC9, 0xCA, 0xCB, 0xCC, 0xCE
    compatSlotOnAudioData = 8,  // 0x1D, 0xC0
    compatSlotCtrlProc = 9,     // 0x10, 0x12, 0x17, 0x1A, 0x1B, 0x60, 0x80, 0x99, 0xC5, 0xF1
    compatSlotDVRInfo = 10,     // 0x68, 0x82, 0x83, 0xA1, 0xA2, 0xA4, 0xA5, 0xCD
    compatSlotConfigUpdate = 11,  // 0x23, 0x24, 0x81, 0xA3, 0xA7, 0xA8, 0xC1, 0xC6, 0xCF, 0xD0, 0xF4, 0xF5
    compatSlotF6Process = 12,     // 0xF6
    compatSlotTransmitFile = 13,  // 0xD1
    compatSlotDownloadFile = 14,  // 0xD2
    compatSlotCount = 15,
};

// Makes the handler of a slot for a connection (new, owned by the filter).
typedef COperation* (*CompatHandlerMaker)(conn* c);

// The slot of a command byte, -1 when no class handles it.
int compatSlotOfCommand(uint8_t command);
// Registers (or with null removes) the maker of a slot. Module initialisers
// call it at start-up, before connections exist.
void setCompatHandlerMaker(int slot, CompatHandlerMaker maker);

// Installs "CompatFilter" (priority 127). 0.
int RegisterCompatFilter(conn* c);
// Always 2.
int32_t FilterCompat(tagFilterObject* filter, tagMsgHdr* message);
void CompatFilterCleanup(tagFilterObject* filter);

}  // namespace DVRIP
}  // namespace Zolva
