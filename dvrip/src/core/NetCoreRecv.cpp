// Reading and framing of one connection: one read into the receive buffer,
// then every complete message goes to the filters in arrival order.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Filter.h"
#include "dvrip/src/core/NetCore.h"
#include "infra/infra3/Time.h"
#include "netframework/Sock.h"

namespace Zolva {
namespace DVRIP {

namespace {

void markClosed(conn* c)
{
    connRequestClose(c);
}

}  // namespace

// A read asks for at least this much room: enough for the messages of a
// login and most commands, small for a connection that sends little.
constexpr uint32_t kRecvReadStep = 2048;

void connHoldInput(conn* c, uint32_t ms)
{
    c->inputHeldUntilMs = Infra::CTime::getCurrentMilliSecond() + ms;
    // The held list is the poll cycle's: a record not yet listed (a
    // handed-over one whose bytes are framed before it is listed) joins it
    // when the cycle first takes it up.
    if (c->ctx != nullptr && c->listed.load() && !c->inHeldList) {
        c->inHeldList = true;
        c->ctx->held.push_back(c);
    }
}

namespace {

// Grows the buffer for `more` bytes beyond bufLen, to at most `limit` bytes
// of data and the zero behind them.
bool reserveRecv(conn* c, uint32_t more, uint32_t limit)
{
    const uint64_t size = static_cast<uint64_t>(limit) + 1;
    uint64_t want = static_cast<uint64_t>(c->bufLen) + more + 1;
    if (want > size)
        want = size;
    if (want <= c->bufCap)
        return true;
    // At least doubled, so that a large message costs few moves.
    uint64_t cap = static_cast<uint64_t>(c->bufCap) * 2;
    if (cap < want)
        cap = want;
    if (cap > size)
        cap = size;
    // Bytes beyond bufLen are written before they are read: not cleared.
    auto* grown = static_cast<uint8_t*>(std::realloc(c->buf, static_cast<size_t>(cap)));
    if (grown == nullptr)
        return false;
    c->buf = grown;
    c->bufCap = static_cast<uint32_t>(cap);
    return true;
}

}  // namespace

bool NetCoreReserveRecv(conn* c, uint32_t more)
{
    return reserveRecv(c, more, kRecvMaxData);
}

uint32_t NetCoreRecvLimit(const conn* c)
{
    return c->loggedIn != 0 || c->secondLinkOf != 0 ? kRecvMaxData : kPreLoginMaxMessage;
}

namespace {

// The data the buffer may hold for the message at its front. A call of a
// login from its second link may be as large as the login's own; the gate
// that lets it through makes the connection that second link.
uint32_t frontLimit(conn* c)
{
    const uint32_t limit = NetCoreRecvLimit(c);
    if (limit == kRecvMaxData || c->bufLen - c->bufPos < kDvripHeaderSize)
        return limit;
    const uint8_t* header = c->buf + c->bufPos;
    const uint64_t extent = kDvripHeaderSize + static_cast<uint64_t>(hdrExtLen(header));
    if (extent > limit && header[kHdrCmd] == 0xF6 && c->loggedIn == 0 && PreLoginF6Allowed(c, header))
        return NetCoreRecvLimit(c);
    return limit;
}

// Room for the next read: the rest of the message whose header is at the
// front, else a step.
uint32_t readRoomWanted(const conn* c)
{
    uint64_t room = kRecvReadStep;
    if (c->bufLen - c->bufPos >= kDvripHeaderSize) {
        const uint64_t extent = kDvripHeaderSize + static_cast<uint64_t>(hdrExtLen(c->buf + c->bufPos));
        const uint64_t have = c->bufLen - c->bufPos;
        if (extent > have && extent - have > room)
            room = extent - have;
    }
    return room > kRecvMaxData ? kRecvMaxData : static_cast<uint32_t>(room);
}

}  // namespace

uint64_t connInputHeldFor(const conn* c, uint64_t nowMs)
{
    return c->inputHeldUntilMs > nowMs ? c->inputHeldUntilMs - nowMs : 0;
}

int NetCoreIoProcess(conn* c)
{
    if (c->tlsPending == 1) {
        NetSSLHandShake(c);
        return 0;
    }
    if (c->sock == nullptr)
        return -1;
    // Held input stays in the socket and the buffer until the hold ends.
    if (connInputHeldFor(c, Infra::CTime::getCurrentMilliSecond()) > 0)
        return 0;

    // As one read into all the free space of a full-size buffer: the
    // buffer grows while reads fill it, up to its size (before login, up to
    // the largest message that may come then).
    for (;;) {
        const uint32_t limit = frontLimit(c);
        if (c->bufLen >= limit)
            break;
        uint32_t room = readRoomWanted(c);
        if (room > limit - c->bufLen)
            room = limit - c->bufLen;
        if (!reserveRecv(c, room, limit)) {
            DVRIP_ERROR("%s,%d no memory for the receive buffer, conn = %p\n", __FILE__, __LINE__,
                        static_cast<void*>(c));
            markClosed(c);
            return -1;
        }
        // A buffer made larger earlier (bytes handed over with an adopted
        // socket) is filled only to the limit.
        room = c->bufCap - 1 - c->bufLen;
        if (room > limit - c->bufLen)
            room = limit - c->bufLen;
        int n = sockRecv(c->sock, c->buf + c->bufLen, room);
        if (n > 0) {
            c->bufLen += static_cast<uint32_t>(n);
            c->buf[c->bufLen] = 0;
            c->activity.store(1);
        } else if (n < 0) {
            int error = errno;
            if (error != EWOULDBLOCK && error != EAGAIN && error != EINTR) {
                c->errFlag = 1;
                DVRIP_DEBUG("%s,%d readremote: %s, conn = %p, sock = %d, n = %d\n", __FILE__, __LINE__,
                            std::strerror(error), static_cast<void*>(c), c->sock->GetHandle(), n);
            }
        }
        if (n <= 0 && c->errFlag)
            markClosed(c);
        if (n <= 0 || static_cast<uint32_t>(n) < room)
            break;
    }

    uint32_t available = c->bufLen - c->bufPos;
    while (available >= kDvripHeaderSize && !connCloseRequested(c)) {
        const uint8_t* header = c->buf + c->bufPos;
        uint64_t extent = kDvripHeaderSize + static_cast<uint64_t>(hdrExtLen(header));
        const uint32_t limit = frontLimit(c);
        if (extent > limit) {
            // Can never fit into the buffer, or is no message this peer may
            // send before login: nothing more of it can be understood.
            DVRIP_WARN("%s,%d message of %llu bytes exceeds the limit of %u, conn = %p\n", __FILE__, __LINE__,
                       static_cast<unsigned long long>(extent), limit, static_cast<void*>(c));
            markClosed(c);
            break;
        }
        if (available < extent)
            break;
        tagMsgHdr message;
        message.data = c->buf + c->bufPos;
        message.len = available;
        CommandHistory::record(message.data);
        DvrNetRunFilters(c, &message);
        c->bufPos += static_cast<uint32_t>(extent);
        available = c->bufLen - c->bufPos;
        if (available > 0)
            std::memmove(c->buf, c->buf + c->bufPos, available);
        c->bufLen = available;
        c->bufPos = 0;
        c->buf[c->bufLen] = 0;
        if (c->errFlag) {
            // A filter asked to close the connection: nothing more of it is
            // handled.
            markClosed(c);
            break;
        }
        if (c->tlsPending == 1)
            break;  // nothing more is handled before the TLS handshake
        if (c->inputHeldUntilMs != 0 && connInputHeldFor(c, Infra::CTime::getCurrentMilliSecond()) > 0)
            break;  // the rest waits for the end of the hold
    }
    return 0;
}

}  // namespace DVRIP
}  // namespace Zolva
