// Sending on a DVRIP connection: every byte the core sends leaves through
// DvrNetSendChain. A chain of message records is written at once when
// nothing waits before it, and otherwise kept in the connection's control
// or media queue until the poll finds the socket writable. Queued records
// live in the connection's pool of message slots.
//
// Every operation takes the connection's connLock (the *Locked forms expect
// the caller to hold it): senders on other threads and the poll's flush are
// serialised by it.
#pragma once

#include <cstdint>

#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripHeader.h"

namespace Zolva {
namespace DVRIP {

// Records of up to this many bytes without a packet are copied into the slot.
constexpr uint32_t kSlotInlineBytes = 72;
// Slots per channel (the pool holds (N + 1) times this many).
constexpr uint32_t kSlotsPerChannel = 200;
// Largest control chain.
constexpr uint64_t kMaxControlChain = 65536;
// A media queue holding more than this is congested.
constexpr uint64_t kMediaCongestedBytes = 102400;

struct MsgSlot {
    tagMsgHdr hdr;
    uint8_t inlineData[kSlotInlineBytes];
    MsgSlot* prev;
    MsgSlot* next;
};

// True for the commands whose records go to the media queue.
bool isMediaCommand(uint32_t cmd);

// 0 when every record was written or queued; -1 when a control chain is
// refused (over 65536 bytes, over the byte budget or over the free slots;
// nothing of it is sent then).
int DvrNetSendChain(conn* c, tagMsgHdr* chain);
// Writes one record now; the bytes written (0 when none).
int conn_send(conn* c, tagMsgHdr* record);
// Writes what the queue of that command's kind holds.
void DvrNetFlush(conn* c, uint32_t cmd);
void DvrNetFlushLocked(conn* c, uint32_t cmd);
// Bytes waiting in the control queue.
uint64_t DvrNetCtrlBacklog(conn* c);
bool DvrNetCtrlPending(conn* c);
bool DvrNetMediaPending(conn* c);
// 1 when the media queue holds more than 102400 bytes.
int DvrNetMediaCongested(conn* c);
// Slots a control chain may still take: the last 200 of the pool are left
// to the media queue.
int DvrNetFreeSlots(conn* c);
// Releases every queued record and frees the pool (connLock held).
void DvrNetReleaseQueuesLocked(conn* c);

}  // namespace DVRIP
}  // namespace Zolva
