#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/core/NetCore.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IEventManager.h"
#include "dvrip/src/config/DPStrParse.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/LoggedInSeqRegistry.h"
#include "dvrip/src/core/SendQueue.h"
#include "infra/component/Component.h"
#include "infra/infra3/Thread.h"
#include "infra/infra3/Time.h"
#include "infra/utils/JsonRead.h"
#include "netframework/Sock.h"
#include "netframework/SockAcceptor.h"
#include "netframework/SockAddrIPv4.h"
#include "netframework/SockDgram.h"
#include "netframework/SockStream.h"
#include "netframework/SslStream.h"

namespace Zolva {
namespace DVRIP {

using NetFramework::CSock;
using NetFramework::CSockAcceptor;
using NetFramework::CSockDgram;
using NetFramework::CSockStream;
using NetFramework::CSslStream;

namespace {

std::atomic<uint32_t> g_loginTimeoutSec{kDefaultLoginTimeoutSec};

struct CoreGlobals {
    Infra::CMutex lock;
    NetCoreSettings settings;
    NetFramework::CSslAcceptor* sslAcceptor = nullptr;
    NetCoreDynamicAttachProc dynamicAttach = nullptr;
    NetCoreDynamicJoinFailedProc dynamicJoinFailed = nullptr;
    NetCoreUnboundLinksProc unboundLinks = nullptr;
    NetCoreSessionEndProc sessionEnd[8] = {};
};

CoreGlobals& globals()
{
    static CoreGlobals g;
    return g;
}

void sessionEnded(uint32_t sequence)
{
    NetCoreSessionEndProc procs[8];
    {
        CoreGlobals& g = globals();
        Infra::CGuard guard(g.lock);
        std::memcpy(procs, g.sessionEnd, sizeof procs);
    }
    for (NetCoreSessionEndProc p : procs) {
        if (p)
            p(sequence);
    }
}

bool isTls(const CSock* sock)
{
    return sock != nullptr && sock->GetType() == CSock::SOCK_KIND_SSL;
}

// Bytes already decrypted inside a TLS session: poll cannot see them.
bool tlsHasPending(const CSock* sock)
{
    if (!isTls(sock))
        return false;
    SSL* ssl = static_cast<const CSslStream*>(sock)->GetSsl();
    return ssl != nullptr && SSL_pending(ssl) > 0;
}

void applyStreamOptions(CSockStream* stream, const char* logPrefix)
{
    if (stream->SetSockKeepAlive(true) < 0)
        DVRIP_WARN("setsockopt keepalive failed..\n");
    int fd = stream->GetHandle();
    int idle = 60;      // seconds before the first probe
    int interval = 5;   // seconds between probes
    if (::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0)
        DVRIP_WARN("WSAIoctl keepalive failed..\n");
    uint32_t kb = getNetCoreSettings().sendBufKB;
    if (kb == 0)
        kb = 128;
    if (kb > 2048)
        kb = 2048;
    if (stream->SetSockSendBuf(static_cast<int>(kb * 1024)) < 0)
        DVRIP_WARN("%s setsockopt set send buffer error\n", logPrefix);
}

void fillClientRecord(conn* c, const NetCoreIoHandlers& handlers, CSockDgram* dgram)
{
    c->dgram = dgram;
    c->onRead = handlers.onRead;
    c->onFini = handlers.onFini;
    c->context = handlers.context;
    c->startSec = nowSeconds();
    c->activity.store(1);
    c->accepted = 1;
    c->autoRegId = -1;
    c->kind = connKindMain;
}

void closeSock(CSock*& sock)
{
    if (sock == nullptr)
        return;
    sock->Close();
    delete sock;
    sock = nullptr;
}

// Makes the poller watch `fd` for `events` through `w`; fd < 0 or no events
// forgets the watch.
void applyWatch(NetCoreContext* ctx, ConnWatch& w, int fd, uint32_t events)
{
    if (fd < 0 || events == 0) {
        if (w.fd >= 0)
            ctx->poller->forget(w.fd);
        w.fd = -1;
        w.events = 0;
        return;
    }
    if (w.fd >= 0 && w.fd != fd) {
        ctx->poller->forget(w.fd);
        w.fd = -1;
    }
    if (w.fd == fd && w.events == events)
        return;
    if (ctx->poller->watch(fd, events, &w)) {
        w.fd = fd;
        w.events = events;
    } else {
        w.fd = -1;
        w.events = 0;
    }
}

// Interest of a connection for the next wait, from its state now: a
// connection with unsent replies is not read (a peer that does not read
// its answers stops being served), a full or held buffer is not read, a
// connection about to be bound or closed is not watched at all.
void updateWatches(NetCoreContext* ctx, conn* c, uint64_t nowMs)
{
    if (ctx == nullptr || ctx->poller == nullptr)
        return;
    c->mainWatch.owner = c;
    c->mediaWatch.owner = c;
    const size_t general = static_cast<size_t>(channelCount());
    int fd = -1;
    uint32_t events = 0;
    int mediaFd = -1;
    {
        // The sub-sockets too: a binding may make the table or replace the
        // general link meanwhile.
        Infra::CGuard guard(*c->connLock);
        if (c->sock != nullptr && c->sock->IsValid() && !connCloseRequested(c) && c->kind != connKindStaticSub &&
            c->kind != connKindDynamicSub) {
            fd = c->sock->GetHandle();
            if (c->tlsPending == 1) {
                // Plain bytes still to write, or a handshake to begin now
                // that they are out; then what the handshake waits for.
                // What waits for the handshake does not count.
                if (c->tlsPlainEnd != nullptr || c->tlsSession == nullptr)
                    events = NetCorePoller::eventOut;
                else
                    events = c->tlsWants;
            } else if (c->ctrlQ.head != nullptr)
                events = NetCorePoller::eventOut;
            else if (connInputHeldFor(c, nowMs) == 0 && c->bufLen < NetCoreRecvLimit(c))
                events = NetCorePoller::eventIn;
        }
        CSock* media = c->mediaQ.head != nullptr && general < kMaxSubSocks ? c->subsock.get(general) : nullptr;
        if (media != nullptr && media->IsValid())
            mediaFd = media->GetHandle();
    }
    applyWatch(ctx, c->mainWatch, fd, events);
    applyWatch(ctx, c->mediaWatch, mediaFd, NetCorePoller::eventOut);
}

void forgetWatches(conn* c)
{
    NetCoreContext* ctx = c->ctx;
    if (ctx == nullptr || ctx->poller == nullptr)
        return;
    applyWatch(ctx, c->mainWatch, -1, 0);
    applyWatch(ctx, c->mediaWatch, -1, 0);
}

// Takes the connection out of everything of the core that may still name
// it: the poller, the held list and the notices. Last step before the
// record is freed.
void leaveCore(conn* c)
{
    NetCoreContext* ctx = c->ctx;
    if (ctx == nullptr)
        return;
    forgetWatches(c);
    NetCoreDropTlsHandshake(c);
    if (c->inHeldList) {
        auto it = std::find(ctx->held.begin(), ctx->held.end(), c);
        if (it != ctx->held.end())
            ctx->held.erase(it);
        c->inHeldList = false;
    }
    Infra::CGuard guard(ctx->noticeLock);
    if (c->noticed.load()) {
        auto it = std::find(ctx->notices.begin(), ctx->notices.end(), c);
        if (it != ctx->notices.end())
            ctx->notices.erase(it);
        c->noticed.store(false);
    }
}

}  // namespace

NetCoreContext::NetCoreContext() : poller(NetCorePoller::create()), handOver(std::make_shared<NetCoreHandOver>())
{
    handOver->ctx = this;
}

NetCoreContext::~NetCoreContext()
{
    {
        // A hand-over that holds the point finds the core gone, not freed.
        Infra::CGuard guard(handOver->lock);
        handOver->ctx = nullptr;
    }
    delete poller;
}

void NetCoreNotice(conn* c)
{
    // A record not yet listed is noticed when it is added to the list. Its
    // core is read only once it is listed: a handed-over connection is
    // already known to other threads while the service thread adopts it,
    // and the listing publishes its core to them.
    if (!c->listed.load())
        return;
    NetCoreContext* ctx = c->ctx;
    if (ctx == nullptr || c->noticed.exchange(true))
        return;
    {
        Infra::CGuard guard(ctx->noticeLock);
        ctx->notices.push_back(c);
    }
    if (ctx->poller != nullptr)
        ctx->poller->wakeup();
}

void setNetCoreLoginTimeout(uint32_t seconds)
{
    g_loginTimeoutSec.store(seconds);
}

uint32_t getNetCoreLoginTimeout()
{
    return g_loginTimeoutSec.load();
}

NetCoreSettings getNetCoreSettings()
{
    CoreGlobals& g = globals();
    Infra::CGuard guard(g.lock);
    return g.settings;
}

void setNetCoreSettings(const NetCoreSettings& settings)
{
    CoreGlobals& g = globals();
    Infra::CGuard guard(g.lock);
    g.settings = settings;
}

void setNetCoreSslAcceptor(NetFramework::CSslAcceptor* acceptor)
{
    CoreGlobals& g = globals();
    Infra::CGuard guard(g.lock);
    g.sslAcceptor = acceptor;
}

NetFramework::CSslAcceptor* getNetCoreSslAcceptor()
{
    CoreGlobals& g = globals();
    Infra::CGuard guard(g.lock);
    return g.sslAcceptor;
}

bool addNetCoreSessionEndProc(NetCoreSessionEndProc proc)
{
    CoreGlobals& g = globals();
    Infra::CGuard guard(g.lock);
    for (NetCoreSessionEndProc& p : g.sessionEnd) {
        if (p == proc)
            return true;
    }
    for (NetCoreSessionEndProc& p : g.sessionEnd) {
        if (p == nullptr) {
            p = proc;
            return true;
        }
    }
    return false;
}

void setNetCoreDynamicAttachProc(NetCoreDynamicAttachProc proc)
{
    CoreGlobals& g = globals();
    Infra::CGuard guard(g.lock);
    g.dynamicAttach = proc;
}

NetCoreDynamicAttachProc getNetCoreDynamicAttachProc()
{
    CoreGlobals& g = globals();
    Infra::CGuard guard(g.lock);
    return g.dynamicAttach;
}

void setNetCoreDynamicJoinFailedProc(NetCoreDynamicJoinFailedProc proc)
{
    CoreGlobals& g = globals();
    Infra::CGuard guard(g.lock);
    g.dynamicJoinFailed = proc;
}

void setNetCoreUnboundLinksProc(NetCoreUnboundLinksProc proc)
{
    CoreGlobals& g = globals();
    Infra::CGuard guard(g.lock);
    g.unboundLinks = proc;
}

void NetCoreSecondLink(conn* c, uint32_t sequence)
{
    if (c->secondLinkOf == sequence)
        return;
    NetCoreContext* ctx = c->ctx;
    if (ctx == nullptr) {
        c->secondLinkOf = sequence;
        return;
    }
    Infra::CGuard guard(ctx->lock);
    if (!ctx->admission.secondLink(c, sequence))
        DVRIP_WARN("%s,%d login %u holds too many second links, conn = %p stays without login\n", __FILE__,
                   __LINE__, sequence, static_cast<void*>(c));
}

conn* NetCoreNewConn()
{
    // Every member has its initial value: nothing more is cleared.
    conn* c = new (std::nothrow) conn;
    if (c == nullptr)
        return nullptr;
    c->connLock = new (std::nothrow) Infra::CMutex;
    if (c->connLock == nullptr) {
        delete c;
        return nullptr;
    }
    c->self = c;
    return c;
}

void NetCoreFreeConn(conn* c)
{
    if (c == nullptr)
        return;
    delete c->connLock;
    c->connLock = nullptr;
    std::free(c->buf);
    c->buf = nullptr;
    delete c;
}

NetCoreContext* NetCoreInit(void*, void*)
{
    NetCoreContext* ctx = new (std::nothrow) NetCoreContext;
    if (ctx == nullptr) {
        DVRIP_ERROR("do_init: cannot allocate context\n");
        return nullptr;
    }
    if (ctx->poller == nullptr) {
        DVRIP_ERROR("do_init: cannot set up the socket wait: %s\n", std::strerror(errno));
        delete ctx;
        return nullptr;
    }
    NetFramework::NetIgnoreSigpipe();
    return ctx;
}

namespace {

// Closes the connections the admission chose. Context lock held: each is
// still in the list, so no other thread has freed it.
void closeEvicted(const std::vector<conn*>& evict)
{
    for (conn* old : evict) {
        DVRIP_WARN("%s,%d too many connections without login from %s, closing the oldest (conn = %p)\n", __FILE__,
                   __LINE__, old->peerIp, static_cast<void*>(old));
        connRequestClose(old);
    }
}

}  // namespace

void add_conn_to_ctx(NetCoreContext* ctx, conn* c)
{
    // Each login of an address may open its media links (one per channel
    // and the general one) and the dynamic links it asked for before any
    // of them names the login.
    CPeerAdmission::LinkAllowance allowance;
    allowance.mediaLinks = static_cast<size_t>(channelCount()) + 1;
    NetCoreUnboundLinksProc unboundLinks;
    {
        CoreGlobals& g = globals();
        Infra::CGuard guard(g.lock);
        unboundLinks = g.unboundLinks;
    }
    const std::string peer = c->peerIp;
    std::vector<uint32_t> logins;
    std::vector<conn*> evict;
    {
        Infra::CGuard guard(ctx->lock);
        c->ctx = ctx;
        c->prev = nullptr;
        c->next = ctx->conns;
        if (ctx->conns != nullptr)
            ctx->conns->prev = c;
        ctx->conns = c;
        ++ctx->nactive;
        c->listed.store(true);
        if (c->accepted == 1) {
            // Calls a handed-over connection made before it got here
            // named a login that may have ended since: the mark holds only
            // for one that still lasts, and counts among its second links
            // from now on (the end of that login finds it here).
            const uint32_t marked = c->secondLinkOf;
            c->secondLinkOf = 0;
            ctx->admission.admit(c, Infra::CTime::getCurrentMilliSecond());
            if (marked != 0 && LoggedInSeqRegistry::find(marked) && !ctx->admission.secondLink(c, marked))
                DVRIP_WARN("%s,%d login %u holds too many second links, conn = %p stays without login\n", __FILE__,
                           __LINE__, marked, static_cast<void*>(c));
            if (ctx->admission.beyondBareBound(peer, logins) && logins.empty()) {
                ctx->admission.trim(peer, allowance, evict);
                closeEvicted(evict);
            }
        }
        // The poll cycle watches it from the next wait on. Noticed while
        // the lock keeps it listed: from here on another thread may end it.
        NetCoreNotice(c);
    }
    if (logins.empty())
        return;
    // The dynamic links of the address's logins are asked for without the
    // context lock (the lock order); the address is trimmed by what they
    // were. A login that came meanwhile lends its media links only.
    for (uint32_t sequence : logins)
        allowance.unboundLinks.emplace_back(sequence, unboundLinks != nullptr ? unboundLinks(sequence) : 0);
    Infra::CGuard guard(ctx->lock);
    ctx->admission.trim(peer, allowance, evict);
    closeEvicted(evict);
}

void del_conn_from_ctx(NetCoreContext* ctx, conn* c)
{
    Infra::CGuard guard(ctx->lock);
    ctx->admission.remove(c);
    if (ctx->conns != c && c->prev == nullptr)
        return;  // not in the list
    c->listed.store(false);
    if (c->prev != nullptr)
        c->prev->next = c->next;
    else
        ctx->conns = c->next;
    if (c->next != nullptr)
        c->next->prev = c->prev;
    c->next = nullptr;
    c->prev = nullptr;
    if (ctx->nactive > 0)
        --ctx->nactive;
}

int NetCoreAddHandler(NetCoreContext* ctx, const NetCoreIoHandlers& handlers, CSockDgram* dgram,
                      bool (*keepTrying)())
{
    if (ctx == nullptr)
        return -1;
    CSockAcceptor* acceptor = nullptr;
    for (;;) {
        acceptor = new CSockAcceptor;
        NetFramework::CSockAddrIPv4 local("0.0.0.0", static_cast<uint16_t>(handlers.tcpPort));
        if (acceptor->Open(local) >= 0)
            break;
        DVRIP_ERROR("%s,%d open tcp listener on port %u failed, retrying\n", __FILE__, __LINE__, handlers.tcpPort);
        delete acceptor;
        acceptor = nullptr;
        if (keepTrying != nullptr && !keepTrying())
            return -1;
        Infra::CThread::sleep(500);
    }
    conn* listener = NetCoreNewConn();
    if (listener == nullptr) {
        delete acceptor;
        return -1;
    }
    listener->onRead = &NetCoreAccept;
    listener->sock = acceptor;
    listener->ulConnSequenceFlag = kSeqListener;
    listener->activity.store(1);
    listener->autoRegId = -1;
    listener->handlers = handlers;
    if (dgram != nullptr) {
        NetFramework::CSockAddrIPv4 local("0.0.0.0", static_cast<uint16_t>(handlers.udpPort));
        if (dgram->Open(&local, true) < 0)
            DVRIP_ERROR("%s,%d open udp sock failed!!!\n", __FILE__, __LINE__);
    }
    listener->dgram = dgram;
    add_conn_to_ctx(ctx, listener);
    return 0;
}

uint16_t NetCoreListenPort(NetCoreContext* ctx)
{
    if (ctx == nullptr)
        return 0;
    Infra::CGuard guard(ctx->lock);
    for (conn* c = ctx->conns; c; c = c->next) {
        if (c->onRead == &NetCoreAccept && c->sock != nullptr) {
            sockaddr_storage addr{};
            socklen_t len = sizeof addr;
            if (::getsockname(c->sock->GetHandle(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
                return 0;
            if (addr.ss_family == AF_INET)
                return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
            if (addr.ss_family == AF_INET6)
                return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
        }
    }
    return 0;
}

void NetCorePeerAddress(int fd, char* out, size_t size, uint16_t* port)
{
    if (out == nullptr || size == 0)
        return;
    out[0] = '\0';
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    uint16_t p = 0;
    if (addr.ss_family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        p = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        p = ntohs(a->sin6_port);
    }
    std::string s = text;
    // An IPv4 peer seen through an IPv6 socket reads in dotted form.
    if (s.find('.') != std::string::npos && (s.rfind("::ffff:", 0) == 0 || s.rfind("::FFFF:", 0) == 0))
        s = s.substr(7, 15);
    std::snprintf(out, size, "%s", s.c_str());
    if (port)
        *port = p;
}

namespace {

// Connections taken per readable event of the listener: a burst is taken
// in few poll cycles, and the cycles between serve the others.
constexpr int kAcceptsPerEvent = 64;

// 1 when a connection was taken (or refused after its accept), 0 when none
// waits, -1 when the accept failed.
int acceptOne(conn* listener)
{
    auto* acceptor = static_cast<CSockAcceptor*>(listener->sock);
    CSockStream* stream = new CSockStream;
    if (acceptor->Accept(*stream, nullptr) < 0) {
        const int error = errno;
        delete stream;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return 0;
        if (CSockAcceptor::OutOfResources(error)) {
            // The connection stays queued and the listener reads as ready
            // at once: it rests instead of spinning, while every other
            // connection is served, and looks again when the pause ends.
            DVRIP_WARN("%s,%d >>> accept failed: %s, new connections wait %d ms\n", __FILE__, __LINE__,
                       std::strerror(error), CSockAcceptor::kPauseMs);
            connHoldInput(listener, CSockAcceptor::kPauseMs);
            return -1;
        }
        DVRIP_DEBUG("%s,%d >>> accept failed: %s\n", __FILE__, __LINE__, std::strerror(error));
        return -1;
    }
    char peer[128];
    uint16_t port = 0;
    NetCorePeerAddress(stream->GetHandle(), peer, sizeof peer, &port);
    DVRIP_INFO("%s,%d >>> a client from ip: %s, port %d, socket %d\n", __FILE__, __LINE__, peer, port,
               stream->GetHandle());
    conn* c = NetCoreNewConn();
    if (c == nullptr) {
        DVRIP_ERROR("%s,%d >>> cannot allocate a connection record\n", __FILE__, __LINE__);
        stream->Close();
        delete stream;
        return -1;
    }
    if (stream->SetSockNoDelay(true) < 0) {
        DVRIP_ERROR("%s,%d >>> error setsockopt nodelay\n", __FILE__, __LINE__);
        NetCoreFreeConn(c);
        stream->Close();
        delete stream;
        return -1;
    }
    applyStreamOptions(stream, "NetCore: do_accept>>>");
    c->sock = stream;
    fillClientRecord(c, listener->handlers, listener->dgram);
    std::snprintf(c->peerIp, sizeof c->peerIp, "%s", peer);
    add_conn_to_ctx(listener->ctx, c);
    if (listener->handlers.onInit != nullptr && listener->handlers.onInit(c) != 0)
        DestroyConn(c);
    return 1;
}

}  // namespace

int NetCoreAccept(conn* listener)
{
    int result = 0;
    for (int i = 0; i < kAcceptsPerEvent; ++i) {
        result = acceptOne(listener);
        if (result <= 0)
            break;
    }
    return result < 0 ? -1 : 0;
}

std::weak_ptr<NetCoreHandOver> NetCoreHandOverPoint(NetCoreContext* ctx)
{
    if (ctx == nullptr)
        return {};
    return ctx->handOver;
}

int NetCoreAddPortReuseHandler(int fd, const std::weak_ptr<NetCoreHandOver>& point, const NetCoreIoHandlers& handlers,
                               const uint8_t* data, size_t length, CSockDgram* dgram)
{
    if (fd < 0)
        return -1;
    CSockStream* stream = new CSockStream;
    stream->Attach(fd);
    if (stream->SetSockNoDelay(true) < 0) {
        DVRIP_ERROR("%s:%d, %s is failed!\n", __FILE__, __LINE__, "SetSockNoDelay");
        stream->Detach();
        delete stream;
        return -1;
    }
    applyStreamOptions(stream, "NetCore: do_accept_ipv6>>>");
    conn* c = NetCoreNewConn();
    if (c == nullptr) {
        stream->Detach();
        delete stream;
        return -1;
    }
    // Not yet of the core (c->ctx stays null): the core may end before it
    // takes the connection, and then this thread closes it on its own.
    c->sock = stream;
    fillClientRecord(c, handlers, dgram);
    NetCorePeerAddress(fd, c->peerIp, sizeof c->peerIp);
    if (data != nullptr && length > 0) {
        size_t n = length < kRecvMaxData ? length : kRecvMaxData;
        if (!NetCoreReserveRecv(c, static_cast<uint32_t>(n))) {
            DestroyConn(c);
            return -1;
        }
        std::memcpy(c->buf, data, n);
        c->bufLen = static_cast<uint32_t>(n);
        c->buf[n] = 0;
    }
    if (handlers.onInit != nullptr && handlers.onInit(c) != 0) {
        DestroyConn(c);  // closes the handed-over socket
        return -1;
    }
    // Framing its bytes (the session gate, a login) and its admission read
    // the other connections, which the service thread writes without the
    // context lock: the poll cycle adopts it, at once. The core may have
    // ended meanwhile; under the point's lock it either still takes the
    // connection (and NetCoreFini closes it if no cycle comes) or has ended.
    if (std::shared_ptr<NetCoreHandOver> door = point.lock()) {
        Infra::CGuard guard(door->lock);
        if (door->ctx != nullptr) {
            door->queue.push_back(c);
            if (door->ctx->poller != nullptr)
                door->ctx->poller->wakeup();
            return 0;
        }
    }
    DVRIP_WARN("%s,%d the core has ended, closing the connection handed over from %s\n", __FILE__, __LINE__,
               c->peerIp);
    DestroyConn(c);
    return -1;
}

int NetCoreProbeDvrip(const uint8_t* data, size_t length)
{
    if (data == nullptr || length < kDvripHeaderSize || length > 32768)
        return -2;
    uint8_t cmd = data[kHdrCmd];
    if (cmd == 0xA0 && data[1] < 8 && data[2] == 0)
        return 0;
    if (cmd == 0xF1 && data[1] == 0 && data[2] == 0)
        return 0;
    if (cmd == 0xF4) {
        uint64_t extension = hdrExtLen(data);
        if (extension > 32768 || extension > length - kDvripHeaderSize)
            return -1;
        CDPStrParse parser(std::string(reinterpret_cast<const char*>(data) + kDvripHeaderSize,
                                       static_cast<size_t>(extension)));
        const CDPStrEnvelope* e = parser.getEnvelope(0);
        if (parser.getEnvelopeCount() == 1 && e != nullptr &&
            e->parameterName().rfind("Zolva.Device.Network.ControlConnection.AckSubChannel", 0) == 0)
            return 0;
    }
    return -1;
}

void NetCorePoll(NetCoreContext* ctx, int timeoutMs)
{
    if (ctx == nullptr || ctx->poller == nullptr)
        return;
    const uint64_t cycle = ++ctx->cycle;
    std::vector<conn*>& work = ctx->work;
    work.clear();
    // Each connection is taken up once per cycle, its event bits cleared.
    auto take = [&](conn* c) {
        if (c->cycleMark == cycle)
            return;
        c->cycleMark = cycle;
        c->flags.fetch_and(~static_cast<uint32_t>(connFlagReadable | connFlagWritable));
        work.push_back(c);
    };
    uint64_t now = Infra::CTime::getCurrentMilliSecond();

    // Connections that did not log in in time.
    const uint32_t loginLimit = getNetCoreLoginTimeout();
    if (loginLimit > 0) {
        std::vector<conn*> expired;
        {
            Infra::CGuard guard(ctx->lock);
            ctx->admission.expire(now, static_cast<uint64_t>(loginLimit) * 1000, expired);
        }
        for (conn* c : expired) {
            DVRIP_INFO("%s,%d no login within %u s from %s, closing conn = %p\n", __FILE__, __LINE__, loginLimit,
                       c->peerIp, static_cast<void*>(c));
            connRequestClose(c);
        }
    }

    // Held input that is due again: its buffered messages are handled in
    // this cycle even when nothing new arrives.
    std::vector<conn*> released;
    for (size_t i = ctx->held.size(); i-- > 0;) {
        conn* c = ctx->held[i];
        const uint64_t left = connInputHeldFor(c, now);
        if (left > 0) {
            if (static_cast<int64_t>(left) < timeoutMs)
                timeoutMs = static_cast<int>(left);
            continue;
        }
        c->inputHeldUntilMs = 0;
        c->inHeldList = false;
        ctx->held[i] = ctx->held.back();
        ctx->held.pop_back();
        released.push_back(c);
    }

    // In-band handshakes end at their deadlines even when their peers send
    // nothing more.
    for (conn* c : ctx->handshakes) {
        if (c->tlsDeadlineMs <= now)
            take(c);
        else if (timeoutMs < 0 || c->tlsDeadlineMs - now < static_cast<uint64_t>(timeoutMs))
            timeoutMs = static_cast<int>(c->tlsDeadlineMs - now);
    }

    // Handed-over connections: the bytes the other server already read are
    // framed before the connection is listed (and admitted), as for a
    // connection whose first read brought them.
    std::vector<conn*> adopted;
    {
        Infra::CGuard guard(ctx->handOver->lock);
        adopted.swap(ctx->handOver->queue);
    }
    for (conn* c : adopted) {
        c->ctx = ctx;
        if (c->onRead)
            c->onRead(c);
        add_conn_to_ctx(ctx, c);
    }

    // What other threads (and earlier cycles) changed.
    std::vector<conn*> noticed;
    {
        Infra::CGuard guard(ctx->noticeLock);
        noticed.swap(ctx->notices);
        // Cleared before the state is read: a change from now on is
        // noticed again.
        for (conn* c : noticed)
            c->noticed.store(false);
    }
    for (conn* c : noticed) {
        take(c);
        // Held before it was listed (connHoldInput): from now on the hold
        // is this cycle's to end.
        if (c->inputHeldUntilMs != 0 && !c->inHeldList) {
            c->inHeldList = true;
            ctx->held.push_back(c);
        }
    }
    for (conn* c : released) {
        take(c);
        if (c->bufLen - c->bufPos >= kDvripHeaderSize)
            c->flags.fetch_or(connFlagReadable);
    }
    for (conn* c : work)
        updateWatches(ctx, c, now);

    const int ready = ctx->poller->wait(work.empty() ? timeoutMs : 0, ctx->ready);
    if (ready < 0)
        DVRIP_ERROR("NetCore: NetCorePoll>>> NetIOEventWait: %s\n", std::strerror(errno));
    for (const NetCorePoller::Ready& r : ctx->ready) {
        ConnWatch* w = static_cast<ConnWatch*>(r.tag);
        conn* c = w->owner;
        take(c);
        // An error or hang-up is found out by reading (or, on the media
        // link, by sending).
        const uint32_t failed = NetCorePoller::eventError | NetCorePoller::eventHangUp;
        if (w == &c->mainWatch) {
            if (r.events & (NetCorePoller::eventIn | failed))
                c->flags.fetch_or(connFlagReadable);
            if (r.events & NetCorePoller::eventOut)
                c->flags.fetch_or(connFlagWritable);
        } else if (r.events & (NetCorePoller::eventOut | failed)) {
            c->flags.fetch_or(connFlagWritable);
        }
    }
    // TLS sessions holding decrypted bytes are read without waiting: the
    // socket may have nothing more to announce.
    for (conn* c : work) {
        if ((c->mainWatch.events & NetCorePoller::eventIn) && tlsHasPending(c->sock))
            c->flags.fetch_or(connFlagReadable);
    }

    now = Infra::CTime::getCurrentMilliSecond();
    // Only the connection being served is destroyed in its turn: every
    // other record of the list stays valid.
    for (size_t i = 0; i < work.size(); ++i) {
        conn* c = work[i];
        uint32_t flags = c->flags.load();
        if ((flags & connFlagReadable) && c->onRead && c->tlsPending != 1)
            c->onRead(c);
        if (flags & connFlagWritable) {
            Infra::CGuard guard(*c->connLock);
            DvrNetFlushLocked(c, 0);
            if (c->mediaQ.bytes > 0)
                DvrNetFlushLocked(c, kCmdMediaPiece);
        }
        // The handshake takes the place of reads; it starts in the cycle
        // that asked for it and goes on whenever the connection is taken
        // up (its events, its deadline).
        if (c->tlsPending == 1 && !connCloseRequested(c))
            NetSSLHandShake(c);
        if (c->kind == connKindStaticSub || c->kind == connKindDynamicSub) {
            // Its socket goes to the main connection or a dynamic link:
            // this poller no longer watches it under this record.
            forgetWatches(c);
            // A refused request marks its connection closed: it is not bound.
            if (!connCloseRequested(c) && BindSubConn(c, c->subLinkType, c->subChn, c->ulConnSequenceFlag))
                ReleaseBoundSubConn(c);
            else
                DestroyConn(c);
            continue;
        }
        if (connCloseRequested(c) || c->activity.load() == -1 || c->broken == 32) {
            NotifyDownNVR(c);
            DestroyConn(c);
            continue;
        }
        updateWatches(ctx, c, now);
        if ((c->mainWatch.events & NetCorePoller::eventIn) && tlsHasPending(c->sock))
            NetCoreNotice(c);
    }
    work.clear();
}

void DestroyConn(conn* c)
{
    if (c == nullptr)
        return;
    DVRIP_INFO("===========DVRIP [disconnecting %p] ip:%s==============\n", static_cast<void*>(c), c->peerIp);
    // A dynamic sub-connection still holding its socket never gave it to
    // the link it joined: its join is over (the link would count it as on
    // its way until its session ends). Named by its mark, whatever login
    // the connection made since and whoever else joined the link.
    if ((c->kind == connKindDynamicSub || c->kind == connKindDynamicSubTls) && c->connJoin != 0 &&
        c->sock != nullptr) {
        NetCoreDynamicJoinFailedProc joinFailed;
        {
            CoreGlobals& g = globals();
            Infra::CGuard guard(g.lock);
            joinFailed = g.dynamicJoinFailed;
        }
        if (joinFailed != nullptr)
            joinFailed(c->connId, c->connJoin);
    }
    if (c->loggedIn == 1 && c->ulConnSequenceFlag != 0) {
        LoggedInSeqRegistry::erase(c->ulConnSequenceFlag);
        sessionEnded(c->ulConnSequenceFlag);
        if (c->ctx != nullptr) {
            Infra::CGuard guard(c->ctx->lock);
            c->ctx->admission.loginEnded(c->peerIp, c->ulConnSequenceFlag, Infra::CTime::getCurrentMilliSecond());
        }
    }
    if (c->onFini)
        c->onFini(c);
    // Forgotten while the descriptors are still open: a closed number can
    // be taken at once by a new socket.
    forgetWatches(c);
    {
        Infra::CGuard guard(*c->connLock);
        DvrNetReleaseQueuesLocked(c);
        for (size_t i = 0; i < kMaxSubSocks && !c->subsock.empty(); ++i) {
            if (c->subsock[i] != nullptr) {
                DVRIP_INFO("%s,%d >>> close static sub sock[%d], type = %d, channel = %d\n", __FILE__, __LINE__,
                           c->subsock[i]->GetHandle(), c->subsock[i]->GetType(), static_cast<int>(i));
                closeSock(c->subsock[i]);
            }
        }
        for (CSock*& s : c->retiredSubsocks)
            closeSock(s);
        c->retiredSubsocks.clear();
    }
    if (c->ctx)
        del_conn_from_ctx(c->ctx, c);
    if (c->sock) {
        DVRIP_INFO("%s,%d >>> close major sock[%d], type = %d\n", __FILE__, __LINE__, c->sock->GetHandle(),
                   c->sock->GetType());
        closeSock(c->sock);
    }
    leaveCore(c);
    NetCoreFreeConn(c);
}

void NetCoreLeave(conn* c)
{
    leaveCore(c);
}

void NotifyDownNVR(conn* c)
{
    if (c->logoutMark == 1) {
        DVRIP_INFO("%s:%d client normal logout!!!\n", __FILE__, __LINE__);
        return;
    }
    if (c->clientId[0] == '\0')
        return;  // only connections that named a client id can be looked for
    Component::TComPtr<Manager::IConfigManager> config = Component::getLocalInstance<Manager::IConfigManager>();
    if (!config) {
        DVRIP_WARN("%s::%s:%d Failed to get config manager component!\n", __FILE__, __func__, __LINE__);
        return;
    }
    Component::TComPtr<Manager::IEventManager> events = Component::getLocalInstance<Manager::IEventManager>();
    if (!events) {
        DVRIP_WARN("%s::%s:%d Failed to get config event manager component!\n", __FILE__, __func__, __LINE__);
        return;
    }
    Json::Value table;
    if (!config->getConfig("EmergencyRecordForPull", table) || !table.isObject()) {
        DVRIP_WARN("%s::%s:%d Failed to get EmergencyRecordForPull config!\n", __FILE__, __func__, __LINE__);
        return;
    }
    for (const std::string& id : table.getMemberNames()) {
        const Json::Value& enable = Utils::jsonMember(Utils::jsonMember(table, id), "Enable");
        if (!Utils::jsonToBool(enable) || id != c->clientId)
            continue;
        DVRIP_INFO("%s::%s:%d The ClientID %s is down\n", __FILE__, __func__, __LINE__, id.c_str());
        Json::Value data;
        data["ExternalHandler"][0]["Device"] = id;
        data["RecordEnable"] = enable;
        Json::Value channels(Json::arrayValue);
        int n = CDVRIPMagicBox::instance()->getChannelCount();
        for (int i = 0; i < n; ++i)
            channels.append(i);
        data["RecordChannels"] = channels;
        events->notify("EmergencyRecordPull", 0, Manager::IEventManager::actionStart, nullptr, &data);
        break;
    }
}

void NetCoreFini(NetCoreContext* ctx)
{
    if (ctx == nullptr)
        return;
    // From here on a hand-over is refused, and closed by its own thread.
    std::vector<conn*> adopted;
    {
        Infra::CGuard guard(ctx->handOver->lock);
        ctx->handOver->ctx = nullptr;
        adopted.swap(ctx->handOver->queue);
    }
    for (conn* c : adopted)
        DestroyConn(c);  // not of the core yet; closes the handed-over socket
    for (;;) {
        conn* c = nullptr;
        {
            Infra::CGuard guard(ctx->lock);
            c = ctx->conns;
        }
        if (c == nullptr)
            break;
        DestroyConn(c);
    }
    delete ctx;
}

int sockSend(CSock* sock, const uint8_t* data, uint32_t length)
{
    if (sock == nullptr)
        return -1;
    switch (sock->GetType()) {
    case CSock::SOCK_KIND_SSL:
        return static_cast<CSslStream*>(sock)->Send(reinterpret_cast<const char*>(data), static_cast<int>(length));
    case CSock::SOCK_KIND_DGRAM:
        return static_cast<CSockDgram*>(sock)->Send(reinterpret_cast<const char*>(data), static_cast<int>(length));
    default:
        return static_cast<CSockStream*>(sock)->Send(reinterpret_cast<const char*>(data), length);
    }
}

int sockRecv(CSock* sock, uint8_t* buffer, uint32_t size)
{
    if (sock == nullptr)
        return -1;
    int n;
    switch (sock->GetType()) {
    case CSock::SOCK_KIND_SSL:
        n = static_cast<CSslStream*>(sock)->Recv(reinterpret_cast<char*>(buffer), static_cast<int>(size));
        break;
    case CSock::SOCK_KIND_DGRAM:
        return static_cast<CSockDgram*>(sock)->Recv(reinterpret_cast<char*>(buffer), static_cast<int>(size));
    default:
        n = static_cast<CSockStream*>(sock)->Recv(reinterpret_cast<char*>(buffer), static_cast<int>(size));
        break;
    }
    // The stream classes report "would block" as 0: a negative count is a
    // failure or the peer's close, whatever errno an inner call left.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        errno = ECONNRESET;
    return n;
}

int DvrNetUdpSend(int fd, const uint8_t* data, uint32_t length, const sockaddr_in* address)
{
    if (fd < 0 || address == nullptr || address->sin_addr.s_addr == 0)
        return -1;
    if (data == nullptr || length == 0)
        return 0;
    uint32_t sent = 0;
    while (sent < length) {
        ssize_t n = ::sendto(fd, data + sent, length - sent, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(address),
                             sizeof *address);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            Infra::CThread::sleep(5);
            continue;
        }
        if (n <= 0) {
            DVRIP_WARN("sendto\n");
            return -1;
        }
        sent += static_cast<uint32_t>(n);
    }
    return static_cast<int>(length);
}

}  // namespace DVRIP
}  // namespace Zolva
