// conn: the record of one DVRIP TCP connection (the listener, a client, a
// sub-connection before it is bound, an auto-register link), and
// NetCoreContext, the list of them. Records are made and destroyed by the
// connection core (NetCore.h) on the network service thread; their
// sockets belong to them.
//
// Fields written from other threads: `flags` (close requests) and
// `activity` (the idle timer) are atomic; the send queues, the slot pool
// and the TLS hold of sends (`tlsPending`, `tlsPlainEnd`) are guarded by
// `connLock`; the list by the context's `lock`. Everything else belongs to
// the network service thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "dvrip/src/core/DvripHeader.h"
#include "infra/infra3/Mutex.h"

typedef struct ssl_st SSL;

namespace Zolva {
namespace NetFramework {
class CSock;
class CSockDgram;
}  // namespace NetFramework

namespace DVRIP {

struct conn;
struct tagFilterObject;

// Receive buffer: holds at most kRecvBufSize - 1 bytes of data and a zero.
// It starts empty and grows with what the peer really sends.
constexpr size_t kRecvBufSize = 131072;
constexpr uint32_t kRecvMaxData = kRecvBufSize - 1;
// The largest message (header included) that may come before login, and so
// the most a receive buffer holds then. The commands let through before
// login need little: a login's credential text ("user&&password", each
// value under 128 bytes, then a tail nobody reads, such as a separator,
// "Random:" and a random that a 1023-byte challenge bounds: 1,312 bytes
// with the header), a dynamic link's joining text and a platform's
// redirect text (a few hundred bytes each); the others are a header alone.
// The rest leaves an unread tail of another form room. A login's second
// link is not held to it.
constexpr uint32_t kPreLoginMaxMessage = 4096;
// Sub-socket entries: one per channel and the general media link (index N).
constexpr size_t kMaxSubSocks = 1025;

typedef int (*NetCoreInitProc)(conn* c);
typedef void (*NetCoreFiniProc)(conn* c);
typedef int (*NetCoreReadProc)(conn* c);

struct NetCoreIoHandlers {
    NetCoreInitProc onInit = nullptr;  // non-zero refuses the connection
    NetCoreFiniProc onFini = nullptr;
    NetCoreReadProc onRead = nullptr;  // read handler of client connections
    uint32_t tcpPort = 0;
    uint32_t udpPort = 0;
    void* context = nullptr;
};

// Bits of conn::flags.
enum ConnFlag : uint32_t {
    connFlagClose = 1,
    connFlagReadable = 2,
    connFlagWritable = 4,
};

// Values of conn::kind.
enum ConnKind : int32_t {
    connKindMain = 0,
    connKindStaticSub = 1,
    connKindDynamicSub = 2,
    connKindStaticSubTls = 3,
    connKindDynamicSubTls = 4,
};

// Sequence ids with a meaning of their own.
constexpr uint32_t kSeqListener = 1;
constexpr uint32_t kSeqAutoRegister = 100;

struct MsgSlot;

struct SendQueue {
    tagMsgHdr* head = nullptr;
    tagMsgHdr* tail = nullptr;
    uint64_t headSec = 0;
    uint64_t lastSec = 0;
    uint64_t bytes = 0;
};

struct NetCoreContext;

// The sub-socket entries of a connection, made on the first write: most
// connections never bind a media link.
class SubSockTable {
public:
    SubSockTable() = default;
    ~SubSockTable() { delete[] m_socks; }
    SubSockTable(const SubSockTable&) = delete;
    SubSockTable& operator=(const SubSockTable&) = delete;

    // The entry, made (null) when there are none yet.
    NetFramework::CSock*& operator[](size_t index)
    {
        if (m_socks == nullptr)
            m_socks = new NetFramework::CSock*[kMaxSubSocks]();
        return m_socks[index];
    }
    // The entry without making any; null when there is none.
    NetFramework::CSock* get(size_t index) const { return m_socks != nullptr ? m_socks[index] : nullptr; }
    bool empty() const { return m_socks == nullptr; }

private:
    NetFramework::CSock** m_socks = nullptr;
};

// A socket of a connection in the core's poller: the main socket or the
// general media link. Registered while fd >= 0.
struct ConnWatch {
    conn* owner = nullptr;
    int fd = -1;
    uint32_t events = 0;
};

struct conn {
    conn* next = nullptr;
    // The list is newest first; prev makes leaving it cheap.
    conn* prev = nullptr;
    // The core, from its adoption on (service thread). Another thread reads
    // it only once `listed` says so.
    NetCoreContext* ctx = nullptr;
    uint64_t startSec = 0;
    // The main socket: the acceptor on the listener, a TCP stream on client
    // connections, a TLS stream after the in-band handshake.
    NetFramework::CSock* sock = nullptr;
    // The service's UDP socket, shared by all connections (not owned).
    NetFramework::CSockDgram* dgram = nullptr;
    // Bound media sub-connections: entry c - 1 for the link of channel c,
    // entry N for the general media link.
    SubSockTable subsock;
    // Sub-sockets replaced by a later binding while a media sender still
    // held them: shut down, and closed with their last holder (or with the
    // connection).
    std::vector<NetFramework::CSock*> retiredSubsocks;
    // Holds of media senders on sub-sockets (current or retired), with
    // their counts; under connLock.
    std::vector<std::pair<NetFramework::CSock*, uint32_t>> subsockHolds;
    NetCoreReadProc onRead = nullptr;
    conn* self = nullptr;

    // kRecvBufSize at most; bufCap bytes allocated (null when 0).
    uint8_t* buf = nullptr;
    uint32_t bufCap = 0;
    // A failed read or a filter's -1.
    int32_t errFlag = 0;
    uint32_t bufLen = 0;
    uint32_t bufPos = 0;

    // Ordered by ascending priority; equal priorities in registration order.
    std::vector<tagFilterObject*> filters;

    SendQueue ctrlQ;
    SendQueue mediaQ;
    MsgSlot* slotBase = nullptr;
    MsgSlot* slotHead = nullptr;
    MsgSlot* slotFree = nullptr;
    MsgSlot* slotTail = nullptr;
    uint32_t slotsUsed = 0;
    uint32_t slotPoolBytes = 0;
    uint32_t slotCount = 0;

    NetCoreFiniProc onFini = nullptr;
    std::atomic<uint32_t> flags{0};
    // The connection's SesionInfo_t (set by the init handler).
    void* context = nullptr;
    Infra::CMutex* connLock = nullptr;

    uint32_t ulConnSequenceFlag = 0;
    int32_t subChn = 0;
    int32_t subLinkType = 0;
    // Written on the network service thread; other threads (the
    // auto-register task, senders of notices) read it.
    std::atomic<int32_t> kind{connKindMain};
    // Idle mark: 1 after a read, lowered to 0 and then -1 by the idle timer.
    std::atomic<int32_t> activity{0};
    uint32_t broken = 0;
    uint32_t accepted = 0;
    // As kind. Set after ulConnSequenceFlag, which readers take of a
    // logged-in connection only.
    std::atomic<uint32_t> loggedIn{0};
    // Sequence id of the login whose 0xF6 calls this connection carries
    // without a login of its own (a second link of that client); 0 when
    // none. While that login lasts the connection counts as logged in for
    // the admission, the login time-out and the size of its messages, and
    // for nothing else. Written under the context lock (PeerAdmission.h).
    uint32_t secondLinkOf = 0;
    int32_t autoRegId = -1;
    char autoRegMark[4] = {};
    uint32_t autoRegSub = 0;
    // Byte 26 of the last login request. Written on the network service
    // thread; the thread that learns of an address change reads it while it
    // closes the connections (all but those of type 7).
    std::atomic<uint32_t> clientType{0};
    // Bit 2 of the login request's byte 1, as the client sent it.
    uint8_t clientFlag = 0;
    char clientId[256] = {};
    char peerIp[128] = {};
    uint8_t logoutMark = 0;
    uint32_t connId = 0;
    // The link manager's mark of this connection's join of the dynamic link
    // connId: it names this join, and no other join of the link, when the
    // socket goes to the link or the connection ends before it did (0:
    // none). Another connection may join the same link meanwhile.
    uint64_t connJoin = 0;
    // 1 from the request for TLS (NetCoreAwaitTls) until the handshake has
    // ended: nothing plain goes out then but the replies of that request.
    // Written on the network service thread under connLock; other threads
    // read it under connLock.
    uint32_t tlsPending = 0;
    // While tlsPending: the last queued control record that still goes out
    // plain (queued before the request, or a reply of it); null once every
    // plain byte is out. The records behind it wait for the handshake and go
    // out over TLS. Under connLock.
    tagMsgHdr* tlsPlainEnd = nullptr;
    // The in-band handshake while tlsPending is 1 (NetSSLHandShake): its
    // session once begun, the readiness it waits for (NetCorePoller bits)
    // and the monotonic millisecond at which it is given up (0: its clock
    // has not started; otherwise the connection is in the context's
    // handshakes).
    SSL* tlsSession = nullptr;
    uint32_t tlsWants = 0;
    uint64_t tlsDeadlineMs = 0;
    // Monotonic millisecond until which the connection's further input is
    // left unread and unhandled (0: none). A pause for this peer only: the
    // service thread serves every other connection meanwhile.
    uint64_t inputHeldUntilMs = 0;

    // The listener's copy of the handler block.
    NetCoreIoHandlers handlers;

    // Poller state of the core (network service thread).
    ConnWatch mainWatch;
    ConnWatch mediaWatch;
    // The poll cycle that last took the connection up.
    uint64_t cycleMark = 0;
    // In the context's list of connections whose input is held.
    bool inHeldList = false;
    // In the context's notices: something another thread changed waits
    // for the next poll cycle.
    std::atomic<bool> noticed{false};
    // In the context's list (written under the context lock). Until then
    // nothing notices the record to the poll cycle: whoever makes it still
    // works on it (the cycle that adopts a handed-over one frames its bytes
    // first).
    std::atomic<bool> listed{false};

    // Admission (PeerAdmission.h), under the context lock.
    void* peerGroup = nullptr;
    conn* peerPrev = nullptr;
    conn* peerNext = nullptr;
    conn* loginPrev = nullptr;
    conn* loginNext = nullptr;
    bool loginQueued = false;
    uint64_t acceptedMs = 0;
};

// Tells the core that another thread changed something of the connection
// that the poll cycle acts on (a close request, an idle mark, queued
// bytes, a broken pipe); nothing for a connection outside a context.
void NetCoreNotice(conn* c);

// Sets the close bit (and clears the readable and writable bits); the poll
// destroys the connection at the end of its cycle. Any thread.
inline void connRequestClose(conn* c)
{
    c->flags.store(connFlagClose);
    NetCoreNotice(c);
}

inline bool connCloseRequested(const conn* c)
{
    return (c->flags.load() & connFlagClose) != 0;
}

// Holds the connection's further input for `ms` milliseconds. Service
// thread only.
void connHoldInput(conn* c, uint32_t ms);
// Milliseconds the connection's input stays held from `nowMs`; 0 when it
// is not held.
uint64_t connInputHeldFor(const conn* c, uint64_t nowMs);

}  // namespace DVRIP
}  // namespace Zolva
