#include "dvrip/src/core/CompatFilter.h"

#include <atomic>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Operation.h"

namespace Zolva {
namespace DVRIP {

namespace {

std::atomic<CompatHandlerMaker> g_makers[compatSlotCount];

struct CompatState {
    COperation* handlers[compatSlotCount] = {};
};

}  // namespace

int compatSlotOfCommand(uint8_t command)
{
    switch (command) {
    case 0x0A: case 0xA0:
        return compatSlotUserLogin;
    case 0xA6:
        return compatSlotAccount;
    case 0x61:
        return compatSlotInfoProc;
    case 0x98:
        return compatSlotNetKeyBoard;
    case 0x20:
        return compatSlotShareCom;
    case 0x62:
        return compatSlotTestDevice;
    case 0xC7:
        return compatSlotSysUpdate;
    case 0xC2: case 0xC9: case 0xCA: case 0xCB: case 0xCC: case 0xCE:
        return compatSlotRecDownload;
    case 0x1D: case 0xC0:
        return compatSlotOnAudioData;
    case 0x10: case 0x12: case 0x17: case 0x1A: case 0x1B: case 0x60: case 0x80: case 0x99: case 0xC5: case 0xF1:
        return compatSlotCtrlProc;
    case 0x68: case 0x82: case 0x83: case 0xA1: case 0xA2: case 0xA4: case 0xA5: case 0xCD:
        return compatSlotDVRInfo;
    case 0x23: case 0x24: case 0x81: case 0xA3: case 0xA7: case 0xA8: case 0xC1: case 0xC6: case 0xCF: case 0xD0:
    case 0xF4: case 0xF5:
        return compatSlotConfigUpdate;
    case 0xF6:
        return compatSlotF6Process;
    case 0xD1:
        return compatSlotTransmitFile;
    case 0xD2:
        return compatSlotDownloadFile;
    default:
        return -1;
    }
}

void setCompatHandlerMaker(int slot, CompatHandlerMaker maker)
{
    if (slot >= 0 && slot < compatSlotCount)
        g_makers[slot].store(maker);
}

int RegisterCompatFilter(conn* c)
{
    tagFilterObject* filter = new tagFilterObject;
    filter->name = "CompatFilter";
    filter->priority = 127;
    filter->callback = &FilterCompat;
    filter->cleanup = &CompatFilterCleanup;
    filter->data = new CompatState;
    DvrNetRegisterFilter(c, filter);
    if (filter->c == nullptr)
        CompatFilterCleanup(filter);  // already installed
    return 0;
}

int32_t FilterCompat(tagFilterObject* filter, tagMsgHdr* message)
{
    DVRIP_DEBUG(" ==================FilterCompat================!\n");
    CompatState* state = static_cast<CompatState*>(filter->data);
    uint8_t command = message->data[kHdrCmd];
    ProcMsg msg;
    msg.cabProcMsgBuf.reset(0);
    msg.cabProcMsgBuf.append(message->data, message->len);
    msg.words[1] = command;
    msg.words[0] = 0;
    DVRIP_DEBUG(" operator for the command 0x%2x!\n", command);

    int slot = compatSlotOfCommand(command);
    CompatHandlerMaker maker = slot >= 0 ? g_makers[slot].load() : nullptr;
    if (slot < 0 || (state->handlers[slot] == nullptr && maker == nullptr)) {
        DVRIP_WARN("Can't find operator for the command 0x%2x!\n", command);
        return filterConsumed;
    }
    if (command == 0x0A || command == 0xA0)
        DVRIP_DEBUG("login!\n");
    if (msg.cabProcMsgBuf.length() < message->len) {
        DVRIP_ERROR("%s,%d no memory for a message of %u bytes\n", __FILE__, __LINE__, message->len);
        return filterConsumed;
    }
    if (state->handlers[slot] == nullptr) {
        state->handlers[slot] = maker(filter->c);
        if (state->handlers[slot] == nullptr)
            return filterConsumed;
    }
    COperation* handler = state->handlers[slot];
    handler->Reset();
    int steps = 0;
    while (handler->getState() != COperation::stateStopped) {
        if (++steps > COperation::maxStepsPerMessage) {
            DVRIP_ERROR("%s,%d handler of command 0x%02x does not finish, stopped\n", __FILE__, __LINE__, command);
            handler->OnOpStStop();
            break;
        }
        handler->Do(&msg);
    }
    return filterConsumed;
}

void CompatFilterCleanup(tagFilterObject* filter)
{
    CompatState* state = static_cast<CompatState*>(filter->data);
    if (state) {
        for (COperation*& h : state->handlers) {
            delete h;
            h = nullptr;
        }
        delete state;
    }
    delete filter;
}

}  // namespace DVRIP
}  // namespace Zolva
