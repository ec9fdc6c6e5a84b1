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
// nothing of it is sent then), or when the connection's TLS handshake
// failed. While the connection waits for its handshake (conn::tlsPending),
// a control chain waits for it and goes out over TLS, unless it is a reply
// of the request that asked for TLS (ConnRequestScope): those are the last
// plain bytes before the handshake.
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

// While it lives, the calling thread handles a message of `c` (the read
// handler holds one around the filters): what the thread sends to `c` then
// is a reply of that message.
class ConnRequestScope {
public:
    explicit ConnRequestScope(conn* c);
    ~ConnRequestScope();
    ConnRequestScope(const ConnRequestScope&) = delete;
    ConnRequestScope& operator=(const ConnRequestScope&) = delete;

private:
    conn* m_previous;
};

}  // namespace DVRIP
}  // namespace Zolva
