#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/core/SendQueue.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/LoggedInSeqRegistry.h"
#include "dvrip/src/core/NetCore.h"
#include "netframework/Sock.h"

namespace Zolva {
namespace DVRIP {

namespace {

// The connection whose message this thread is handling (ConnRequestScope).
thread_local conn* t_requestConn = nullptr;

SendQueue& queueOf(conn* c, uint32_t cmd)
{
    return isMediaCommand(cmd) ? c->mediaQ : c->ctrlQ;
}

bool makePool(conn* c)
{
    uint32_t count = static_cast<uint32_t>(channelCount() + 1) * kSlotsPerChannel;
    MsgSlot* base = new (std::nothrow) MsgSlot[count]();
    if (base == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        base[i].prev = i > 0 ? &base[i - 1] : nullptr;
        base[i].next = i + 1 < count ? &base[i + 1] : nullptr;
    }
    c->slotBase = base;
    c->slotHead = base;
    c->slotFree = base;
    c->slotTail = &base[count - 1];
    c->slotsUsed = 0;
    c->slotCount = count;
    c->slotPoolBytes = count * static_cast<uint32_t>(sizeof(MsgSlot));
    return true;
}

MsgSlot* takeSlot(conn* c)
{
    if (c->slotBase == nullptr && !makePool(c))
        return nullptr;
    MsgSlot* s = c->slotFree;
    if (s == nullptr)
        return nullptr;
    c->slotFree = s->next;
    ++c->slotsUsed;
    return s;
}

void releaseSlot(conn* c, MsgSlot* s)
{
    s->hdr.packet = Memory::CPacket();
    s->hdr.next = nullptr;
    s->hdr.data = nullptr;
    s->hdr.len = 0;
    --c->slotsUsed;
    if (s != c->slotTail) {
        // Unlink, then append behind the tail.
        if (s->prev)
            s->prev->next = s->next;
        else
            c->slotHead = s->next;
        s->next->prev = s->prev;
        if (c->slotFree == s)
            c->slotFree = s->next;
        s->prev = c->slotTail;
        s->next = nullptr;
        c->slotTail->next = s;
        c->slotTail = s;
    }
    if (c->slotFree == nullptr)
        c->slotFree = s;
}

// Puts `h` behind `pos` (at the head when pos is null).
void linkAfter(SendQueue& q, tagMsgHdr* pos, tagMsgHdr* h)
{
    if (pos == nullptr) {
        h->next = q.head;
        q.head = h;
        q.headSec = h->timeSec;
    } else {
        h->next = pos->next;
        pos->next = h;
    }
    if (q.tail == pos)
        q.tail = h;
}

// A slot copy of the record, queued behind `pos` (at the head when pos is
// null); null when it is dropped (no slot or no memory).
tagMsgHdr* enqueueAfter(conn* c, SendQueue& q, tagMsgHdr* pos, tagMsgHdr* record)
{
    MsgSlot* s = takeSlot(c);
    if (s == nullptr)
        return nullptr;
    tagMsgHdr& h = s->hdr;
    h.data = record->data;
    h.len = record->len;
    h.flags = record->flags;
    h.packet = record->packet;
    h.cmd = record->cmd;
    h.aux1 = record->aux1;
    h.aux2 = record->aux2;
    h.next = nullptr;
    h.slot = s;
    if (!record->packet.valid() && record->len > 0) {
        if (record->len <= kSlotInlineBytes) {
            std::memcpy(s->inlineData, record->data, record->len);
            h.data = s->inlineData;
        } else {
            Memory::CPacket copy(record->len);
            if (!copy.valid() || copy.size() < record->len) {
                releaseSlot(c, s);
                return nullptr;
            }
            std::memcpy(copy.getBuffer(), record->data, record->len);
            h.packet = copy;
            h.data = copy.getBuffer();
        }
    }
    uint64_t now = nowSeconds();
    record->timeSec = now;
    h.timeSec = now;
    q.lastSec = now;
    q.bytes += h.len;
    linkAfter(q, pos, &h);
    return &h;
}

tagMsgHdr* enqueue(conn* c, SendQueue& q, tagMsgHdr* record)
{
    return enqueueAfter(c, q, q.tail, record);
}

// Writes records from `first` for as long as each is written whole, and
// not beyond `last` (when given); the first one written only in part is
// advanced by what was written. Answers the first record not written whole
// (null when none is left), the bytes written, and whether `last` was
// written whole.
tagMsgHdr* writeRecords(conn* c, tagMsgHdr* first, uint64_t& written, bool releaseWritten,
                        const tagMsgHdr* last = nullptr, bool* lastWritten = nullptr)
{
    written = 0;
    tagMsgHdr* r = first;
    while (r) {
        int n = conn_send(c, r);
        written += static_cast<uint64_t>(n);
        if (static_cast<uint32_t>(n) < r->len) {
            r->data += n;
            r->len -= static_cast<uint32_t>(n);
            return r;
        }
        tagMsgHdr* next = r->next;
        const bool wasLast = r == last;
        if (releaseWritten && r->slot)
            releaseSlot(c, r->slot);
        r = next;
        if (wasLast) {
            if (lastWritten != nullptr)
                *lastWritten = true;
            break;
        }
    }
    return r;
}

// The plain bytes before a handshake are out: it begins in the next cycle
// (the service thread may have looked before this send emptied them).
void plainBytesOut(conn* c)
{
    c->tlsPlainEnd = nullptr;
    NetCoreNotice(c);
}

void flushQueue(conn* c, SendQueue& q)
{
    if (q.bytes == 0 || q.head == nullptr)
        return;
    // While the connection waits for its TLS handshake only the plain
    // records go out; those behind them wait for TLS.
    const bool tlsHold = &q == &c->ctrlQ && c->tlsPending == 1;
    if (tlsHold && c->tlsPlainEnd == nullptr)
        return;
    uint64_t written = 0;
    bool plainDone = false;
    tagMsgHdr* rest = writeRecords(c, q.head, written, true, tlsHold ? c->tlsPlainEnd : nullptr, &plainDone);
    q.bytes = written >= q.bytes ? 0 : q.bytes - written;
    q.head = rest;
    if (rest == nullptr) {
        q.tail = nullptr;
        q.bytes = 0;
    } else {
        q.headSec = rest->timeSec;
    }
    if (plainDone)
        plainBytesOut(c);
}

// A control chain while the connection waits for its TLS handshake.
int sendAwaitingTls(conn* c, tagMsgHdr* chain)
{
    SendQueue& q = c->ctrlQ;
    // The handshake failed, or the connection goes: nothing more goes out.
    if (connCloseRequested(c))
        return -1;
    if (t_requestConn != c) {
        // Behind everything plain, for the handshake to end.
        for (tagMsgHdr* r = chain; r; r = r->next)
            enqueue(c, q, r);
        flushQueue(c, q);
        return 0;
    }
    // A reply of the request that asked for TLS (its offer): the last plain
    // bytes, ahead of whatever already waits for the handshake.
    tagMsgHdr* rest = chain;
    if (c->tlsPlainEnd == nullptr) {
        uint64_t written = 0;
        rest = writeRecords(c, chain, written, false);
    }
    tagMsgHdr* pos = c->tlsPlainEnd;
    for (tagMsgHdr* r = rest; r; r = r->next) {
        if (tagMsgHdr* h = enqueueAfter(c, q, pos, r))
            pos = h;
    }
    if (pos != c->tlsPlainEnd) {
        c->tlsPlainEnd = pos;
        // The poll cycle watches the socket for room from now on.
        NetCoreNotice(c);
    }
    return 0;
}

void releaseQueue(conn* c, SendQueue& q)
{
    tagMsgHdr* r = q.head;
    while (r) {
        tagMsgHdr* next = r->next;
        if (r->slot)
            releaseSlot(c, r->slot);
        r = next;
    }
    q = SendQueue();
}

void logRefusedChain(const tagMsgHdr* chain)
{
    std::string text;
    uint32_t shown = chain->len < 32 ? chain->len : 32;
    char byte[8];
    for (uint32_t i = 0; i < shown; ++i) {
        std::snprintf(byte, sizeof byte, " 0x%02x", chain->data[i]);
        text += byte;
    }
    DVRIP_ERROR("%s\n", text.c_str());
}

}  // namespace

bool isMediaCommand(uint32_t cmd)
{
    return cmd == kCmdMediaPiece || cmd == kCmdTalkData || cmd == kCmdDownloadData;
}

int conn_send(conn* c, tagMsgHdr* record)
{
    if (c->broken == 32 || record->len == 0)
        return 0;
    NetFramework::CSock* target = c->sock;
    if (isMediaCommand(record->cmd)) {
        int n = channelCount();
        target = c->subsock.get(static_cast<size_t>(n));
        if (target == nullptr || !target->IsValid())
            return 0;
    }
    if (target == nullptr)
        return 0;
    int n = sockSend(target, record->data, record->len);
    if (n < 0) {
        int error = errno;
        n = 0;
        if (error == EPIPE || error == ECONNRESET) {
            c->broken = 32;
            NetCoreNotice(c);
            DVRIP_WARN("Socket broken,we will close this connect!====conn_send\n");
        }
        DVRIP_WARN("send error\n");
    }
    return n;
}

int DvrNetSendChain(conn* c, tagMsgHdr* chain)
{
    if (c == nullptr || chain == nullptr || c->connLock == nullptr)
        return -1;
    Infra::CGuard guard(*c->connLock);
    SendQueue& q = queueOf(c, chain->cmd);
    if (&q == &c->ctrlQ) {
        uint64_t total = 0;
        int records = 0;
        for (tagMsgHdr* r = chain; r; r = r->next) {
            total += r->len;
            ++records;
        }
        if (total > kMaxControlChain) {
            logRefusedChain(chain);
            return -1;
        }
        uint64_t budget = getNetCoreSettings().maxBufBytes;
        uint64_t room = budget > c->ctrlQ.bytes ? budget - c->ctrlQ.bytes : 0;
        if (total > room || records > DvrNetFreeSlots(c)) {
            DVRIP_WARN("DvrNetSendChain msgbuf is full!\n");
            return -1;
        }
    }
    if (&q == &c->ctrlQ && c->tlsPending == 1)
        return sendAwaitingTls(c, chain);
    if (q.head != nullptr) {
        for (tagMsgHdr* r = chain; r; r = r->next)
            enqueue(c, q, r);
        flushQueue(c, q);
        return 0;
    }
    uint64_t written = 0;
    tagMsgHdr* rest = writeRecords(c, chain, written, false);
    for (tagMsgHdr* r = rest; r; r = r->next)
        enqueue(c, q, r);
    // The poll cycle watches the socket for room from now on.
    if (q.head != nullptr)
        NetCoreNotice(c);
    return 0;
}

void DvrNetFlushLocked(conn* c, uint32_t cmd)
{
    flushQueue(c, queueOf(c, cmd));
}

void DvrNetFlush(conn* c, uint32_t cmd)
{
    Infra::CGuard guard(*c->connLock);
    DvrNetFlushLocked(c, cmd);
}

uint64_t DvrNetCtrlBacklog(conn* c)
{
    Infra::CGuard guard(*c->connLock);
    return c->ctrlQ.bytes;
}

bool DvrNetCtrlPending(conn* c)
{
    Infra::CGuard guard(*c->connLock);
    return c->ctrlQ.head != nullptr;
}

bool DvrNetMediaPending(conn* c)
{
    Infra::CGuard guard(*c->connLock);
    return c->mediaQ.head != nullptr;
}

int DvrNetMediaCongested(conn* c)
{
    Infra::CGuard guard(*c->connLock);
    return c->mediaQ.bytes > kMediaCongestedBytes ? 1 : 0;
}

int DvrNetFreeSlots(conn* c)
{
    // A device without channels still answers: count it as one channel.
    int n = channelCount();
    if (n < 1)
        n = 1;
    Infra::CGuard guard(*c->connLock);
    return n * static_cast<int>(kSlotsPerChannel) - static_cast<int>(c->slotsUsed);
}

ConnRequestScope::ConnRequestScope(conn* c) : m_previous(t_requestConn)
{
    t_requestConn = c;
}

ConnRequestScope::~ConnRequestScope()
{
    t_requestConn = m_previous;
}

void DvrNetReleaseQueuesLocked(conn* c)
{
    c->tlsPlainEnd = nullptr;
    releaseQueue(c, c->ctrlQ);
    releaseQueue(c, c->mediaQ);
    delete[] c->slotBase;
    c->slotBase = c->slotHead = c->slotFree = c->slotTail = nullptr;
    c->slotsUsed = 0;
    c->slotCount = 0;
    c->slotPoolBytes = 0;
}

}  // namespace DVRIP
}  // namespace Zolva
