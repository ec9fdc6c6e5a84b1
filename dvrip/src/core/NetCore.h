// The DVRIP connection core: the listener, accepted client connections,
// adopted and auto-register connections, the poll cycle that reads, frames
// and flushes them, and their teardown. It knows nothing of commands: the
// filters installed on each connection (Filter.h) see every message.
//
// Everything here runs on the network service thread, except that other
// threads may add connections to the list under the context's lock and
// request closes through conn::flags. The socket wait is an epoll set
// (NetCorePoller.h): a poll cycle costs what is ready and what other
// threads changed, not the number of connections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/NetCorePoller.h"
#include "dvrip/src/core/PeerAdmission.h"
#include "infra/infra3/Mutex.h"

struct sockaddr_in;

namespace Zolva {
namespace NetFramework {
class CSock;
class CSockDgram;
class CSslAcceptor;
}  // namespace NetFramework

namespace DVRIP {

// Lock order of the DVRIP core. A thread holding one of these takes only
// those further down the list, never one above it:
//   1. the auto-register task mutex (CAutoRegisterManager), held while it
//      calls registreAutoRegConn, closeAutoRegConn and sendAutoRegConn;
//   2. the dynamic link map lock (CNetDynamicManager), then a link
//      processor's lock: an operation on a link looks its login up;
//   3. the network service's connection registry lock
//      (CNetWorkService::m_connLock);
//   4. the context lock (NetCoreContext::lock), which guards the admission
//      too;
//   5. a connection's connLock;
//   6. the context's noticeLock.
// Under 3 to 6 nothing calls into another subsystem (the dynamic link
// manager above all, which would take 2): what the admission or a binding
// needs of it is taken before the context lock, or after it is released.
// Only leaf locks, which take nothing further, may be taken beneath any of
// them: the logged-in registry's, the user count's, the core's settings',
// the log's and a hand-over point's (which only wakes its core's poller).

// Where another server hands connections over to a core
// (NetCoreAddPortReuseHandler). The core owns it; whoever hands over holds
// it weakly, so that it never keeps a core alive nor reaches a freed one. A
// hand-over in progress keeps the point (not the core) alive, and the point
// takes no connection once its core has ended.
struct NetCoreHandOver {
    // Guards ctx and queue; a leaf lock.
    Infra::CMutex lock;
    // The core, until it ends.
    NetCoreContext* ctx = nullptr;
    // Handed over and not yet listed: the poll cycle frames their bytes and
    // admits them, since both read other connections that only its thread
    // writes.
    std::vector<conn*> queue;
};

struct NetCoreContext {
    NetCoreContext();
    ~NetCoreContext();
    NetCoreContext(const NetCoreContext&) = delete;
    NetCoreContext& operator=(const NetCoreContext&) = delete;

    // Connections in the list; never below 0.
    int32_t nactive = 0;
    // Newest first.
    conn* conns = nullptr;
    // Guards the list, nactive, the binding of sub-connections and the
    // admission (4 in the lock order above).
    Infra::CMutex lock;
    CPeerAdmission admission;

    // Network service thread only.
    NetCorePoller* poller = nullptr;
    uint64_t cycle = 0;
    std::vector<NetCorePoller::Ready> ready;
    std::vector<conn*> work;
    // Connections whose input is held (conn::inHeldList).
    std::vector<conn*> held;
    // Connections in their in-band TLS handshake (conn::tlsDeadlineMs).
    std::vector<conn*> handshakes;

    // Connections another thread changed (conn::noticed); last in the lock
    // order.
    Infra::CMutex noticeLock;
    std::vector<conn*> notices;
    // Closed by NetCoreFini (and the destructor) before the core goes.
    std::shared_ptr<NetCoreHandOver> handOver;
};

// Settings of the core that the network service supplies (NetConfig).
struct NetCoreSettings {
    // SO_SNDBUF of client connections, in KB (at most 2048).
    uint32_t sendBufKB = 128;
    // Control-queue budget per connection, in bytes.
    uint32_t maxBufBytes = 2097152;
};
NetCoreSettings getNetCoreSettings();
void setNetCoreSettings(const NetCoreSettings& settings);

// Seconds an accepted connection may take to log in ("DVRIP"."LoginTimeout",
// 60 by default); 0 turns the check off.
constexpr uint32_t kDefaultLoginTimeoutSec = 60;
void setNetCoreLoginTimeout(uint32_t seconds);
uint32_t getNetCoreLoginTimeout();

// The acceptor of the in-band TLS handshake; null when TLS is not offered.
void setNetCoreSslAcceptor(NetFramework::CSslAcceptor* acceptor);
NetFramework::CSslAcceptor* getNetCoreSslAcceptor();

// Called with the sequence id of every logged-in connection that goes away
// (the login account map, the dynamic sub-links of that session).
typedef void (*NetCoreSessionEndProc)(uint32_t sequence);
bool addNetCoreSessionEndProc(NetCoreSessionEndProc proc);

// Hands the socket of an arrived dynamic sub-connection to the dynamic link
// with that id, by the mark `join` its join was given; false when the id is
// unknown, the join is not one of that link still under way, the link holds
// a socket already (or nobody takes them). The join is over either way; the
// socket passes to the taker on success only.
typedef bool (*NetCoreDynamicAttachProc)(uint32_t connId, uint64_t join, NetFramework::CSock* sock);
void setNetCoreDynamicAttachProc(NetCoreDynamicAttachProc proc);
NetCoreDynamicAttachProc getNetCoreDynamicAttachProc();

// A dynamic sub-connection that joined the link with that id (its join
// marked `join`) ends before its socket went to the link (a failed TLS
// handshake, a refused binding, a close): that join is over. The link stays
// for its other joins and, when none is left and it holds no socket, waits
// again as one nobody joined. Called without the core's locks.
typedef void (*NetCoreDynamicJoinFailedProc)(uint32_t connId, uint64_t join);
void setNetCoreDynamicJoinFailedProc(NetCoreDynamicJoinFailedProc proc);

// Dynamic links that the login `sequence` asked for and no connection has
// joined yet: connections of its address may be on their way to them.
typedef size_t (*NetCoreUnboundLinksProc)(uint32_t sequence);
void setNetCoreUnboundLinksProc(NetCoreUnboundLinksProc proc);

NetCoreContext* NetCoreInit(void* unused1 = nullptr, void* unused2 = nullptr);
// Opens the listener on 0.0.0.0:tcpPort (retrying every 500 ms until it
// opens, or until `keepTrying` returns false), opens the UDP socket `dgram`
// on udpPort and adds the listener. 0, or -1.
int NetCoreAddHandler(NetCoreContext* ctx, const NetCoreIoHandlers& handlers, NetFramework::CSockDgram* dgram,
                      bool (*keepTrying)() = nullptr);
// The listener's port (the one the system chose for port 0); 0 when none.
uint16_t NetCoreListenPort(NetCoreContext* ctx);
int NetCoreAccept(conn* listener);
// The hand-over point of a live core (empty for none). Whoever may hand
// over after the core's end keeps this, never the context.
std::weak_ptr<NetCoreHandOver> NetCoreHandOverPoint(NetCoreContext* ctx);
// Adopts a socket handed over by another server together with the bytes it
// already read, through the hand-over point of a core. 0 once the core has
// it: its poll cycle then frames those bytes and adds the connection to the
// list, on the network service thread. -1 with the descriptor still the
// caller's when it is negative or its record cannot be made (TCP_NODELAY
// refused, no memory); -1 with the connection closed (its socket, and
// through onFini what onInit made of it) otherwise: no room for its bytes,
// onInit refused it, or the core has ended or is gone.
int NetCoreAddPortReuseHandler(int fd, const std::weak_ptr<NetCoreHandOver>& point, const NetCoreIoHandlers& handlers,
                               const uint8_t* data, size_t length, NetFramework::CSockDgram* dgram);
// 0 when the first bytes of a connection are DVRIP, -1 when not, -2 when
// more are needed or they are unusable.
int NetCoreProbeDvrip(const uint8_t* data, size_t length);
void NetCorePoll(NetCoreContext* ctx, int timeoutMs);
void NetCoreFini(NetCoreContext* ctx);
void DestroyConn(conn* c);
void NotifyDownNVR(conn* c);
void del_conn_from_ctx(NetCoreContext* ctx, conn* c);
// Adds a connection at the head of the list and, when it was accepted,
// admits it (which may choose older connections of its address to close).
// An admission beyond the bare bound of an address asks the dynamic links
// of its logins without the context lock: the caller holds none of the
// core's locks then (an auto-register link, never admitted, may be added
// under the registry lock). Once this returns, another thread may end the
// connection: a caller on another thread than the network service's must
// not touch it any more.
void add_conn_to_ctx(NetCoreContext* ctx, conn* c);
// A new zeroed record with its own lock; null when memory is short.
conn* NetCoreNewConn();
// Frees a record whose socket has gone elsewhere (no teardown steps).
void NetCoreFreeConn(conn* c);
// Takes a record out of the poller, the held list and the notices of its
// context; the last step before a record of the list is freed.
void NetCoreLeave(conn* c);
// Grows the receive buffer so that it has room for `more` bytes of data
// beyond bufLen (and the zero behind them), never beyond kRecvBufSize.
// False when memory is short.
bool NetCoreReserveRecv(conn* c, uint32_t more);

// Bytes of data the receive buffer of c may hold: kRecvMaxData once it is
// logged in or carries a login's calls, kPreLoginMaxMessage before.
uint32_t NetCoreRecvLimit(const conn* c);
// A connection without a login whose 0xF6 call passed the session gate for
// the login `sequence`: it counts as logged in for the admission, the login
// time-out and its receive buffer until that login ends (within the second
// links a login may hold, CPeerAdmission). Takes the context lock. A
// connection marked before it is added to the list (a handed-over one)
// keeps the mark only when that login still lasts as it is added.
void NetCoreSecondLink(conn* c, uint32_t sequence);

// The read handler of client connections: one read, then every complete
// message goes to the filters (DvrNetRunFilters).
int NetCoreIoProcess(conn* c);

// Send and receive by socket kind (TLS stream, datagram, TCP stream).
int sockSend(NetFramework::CSock* sock, const uint8_t* data, uint32_t length);
int sockRecv(NetFramework::CSock* sock, uint8_t* buffer, uint32_t size);
// -1 for a bad descriptor or address, 0 for no data, else the length sent.
int DvrNetUdpSend(int fd, const uint8_t* data, uint32_t length, const sockaddr_in* address);

// The peer address text of a connected descriptor, IPv4-mapped IPv6
// addresses in dotted form.
void NetCorePeerAddress(int fd, char* out, size_t size, uint16_t* port = nullptr);

// Sub-connections and in-band TLS (SubConn.cpp).
// The 0xF1 request on connection c: 0 accepted, 1 no logged-in main
// connection of that sequence id from this peer (or a bad channel), 2 the
// connection already is a sub-connection (or a logged-in main connection).
// The caller answers, and closes the connection for 1 only: a 2 leaves the
// connection what it was.
int NetCoreSubConnRequest(conn* c, uint32_t sequence, int linkType, int channel);
// Whether the list holds the logged-in main connection with that sequence
// id, and one of address `peer`. Takes the context lock; any thread.
bool NetCoreLoginFrom(NetCoreContext* ctx, uint32_t sequence, const char* peer);
int BindSubConn(conn* sub, int linkType, int channel, uint32_t sequence);
void ReleaseBoundSubConn(conn* sub);

// Asks for the in-band TLS handshake on c, from a handler of one of its
// messages (network service thread). Call it before the request's replies
// (the TLS offer): they and what was queued before are the last plain bytes
// of the connection. Anything else sent to c from then on, from any thread,
// waits for the handshake and goes out over TLS (or is refused once the
// handshake failed), and nothing more of its input is handled in plain.
void NetCoreAwaitTls(conn* c);
// The in-band TLS handshake (NetCoreTls.cpp), run by the poll cycle in
// place of reads while tlsPending is 1: each call takes it as far as it
// goes without blocking, once the connection's plain replies (the TLS
// offer) have gone out. It leaves the watch it needs in tlsWants; done, the
// socket is a TLS stream, what waited is sent over it and a sub-connection
// waiting for TLS is ready to be bound; failed, past the acceptor's
// handshake time-out (counted from the first call), or with plain bytes
// received behind the request, the connection is marked closed.
void NetSSLHandShake(conn* c);
// Ends a handshake in progress without counting it as failed (the
// connection goes away for another reason).
void NetCoreDropTlsHandshake(conn* c);

// Makes `sock` the sub-socket entry `index` of c. The socket it replaces is
// closed at once, or, while a media sender holds it, shut down (its peer
// learns that the link is gone) and closed when the last holder lets go: a
// connection keeps no more than one socket per entry beyond those in use.
// Takes connLock.
void NetCoreReplaceSubSock(conn* c, size_t index, NetFramework::CSock* sock);
// A media sender that keeps using `sock`, a sub-socket of c, holds it until
// NetCoreReleaseSubSock; a socket that is no sub-socket of c is not
// counted (false). Both take connLock.
bool NetCoreHoldSubSock(conn* c, NetFramework::CSock* sock);
void NetCoreReleaseSubSock(conn* c, NetFramework::CSock* sock);

}  // namespace DVRIP
}  // namespace Zolva
