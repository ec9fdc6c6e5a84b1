// The in-band TLS handshake as a state of its connection: the poll cycle
// takes it a step further on each readiness event and at its deadline, so
// a peer that stalls in its handshake holds nobody but itself.
#include <openssl/ssl.h>

#include <algorithm>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/SendQueue.h"
#include "infra/infra3/Time.h"
#include "netframework/Sock.h"
#include "netframework/SslAcceptor.h"
#include "netframework/SslStream.h"

namespace Zolva {
namespace DVRIP {

using NetFramework::CSslAcceptor;

namespace {

void startClock(conn* c, uint64_t deadlineMs)
{
    // 0 means "not started".
    c->tlsDeadlineMs = deadlineMs != 0 ? deadlineMs : 1;
    if (c->ctx != nullptr)
        c->ctx->handshakes.push_back(c);
}

void stopClock(conn* c)
{
    if (c->tlsDeadlineMs == 0)
        return;
    c->tlsDeadlineMs = 0;
    c->tlsWants = 0;
    if (c->ctx == nullptr)
        return;
    std::vector<conn*>& list = c->ctx->handshakes;
    auto it = std::find(list.begin(), list.end(), c);
    if (it != list.end()) {
        *it = list.back();
        list.pop_back();
    }
}

void failHandshake(conn* c, int fd)
{
    DVRIP_ERROR("%s,%d ssl_acceptor Accept failed!!! conn = %p, sockfd = %d\n", __FILE__, __LINE__,
                static_cast<void*>(c), fd);
    stopClock(c);
    connRequestClose(c);
}

// The offer (and any other plain reply) must be on its way before the
// handshake reads or writes a byte of its own; what was sent after the
// request waits behind them for the handshake.
bool plainRepliesSent(conn* c)
{
    Infra::CGuard guard(*c->connLock);
    return c->tlsPlainEnd == nullptr;
}

void finishHandshake(conn* c, int fd)
{
    auto* tls = new NetFramework::CSslStream;
    {
        // Senders on other threads pick the socket, and learn whether they
        // may write, under this lock.
        Infra::CGuard guard(*c->connLock);
        // The descriptor (and with it the poller's watch) stays the same.
        CSslAcceptor::CompleteAccept(tls, c->tlsSession, c->sock);
        c->sock = tls;
        c->tlsPending = 0;
        c->tlsPlainEnd = nullptr;
        // What was sent meanwhile goes out now, over TLS.
        DvrNetFlushLocked(c, 0);
    }
    c->tlsSession = nullptr;
    stopClock(c);
    const bool sub = c->kind == connKindStaticSubTls || c->kind == connKindDynamicSubTls;
    // A sub-connection is bound (or handed to its dynamic link) at the end
    // of this poll cycle.
    if (c->kind == connKindStaticSubTls)
        c->kind = connKindStaticSub;
    else if (c->kind == connKindDynamicSubTls)
        c->kind = connKindDynamicSub;
    if (sub)
        DVRIP_INFO("do_ssl_accept_finished ok!!! sub conn = %p, sub sockfd = %d\n", static_cast<void*>(c), fd);
    else
        DVRIP_INFO("do_ssl_accept_finished ok!!! conn = %p, sockfd = %d\n", static_cast<void*>(c), fd);
    c->activity.store(1);
}

}  // namespace

void NetSSLHandShake(conn* c)
{
    CSslAcceptor* acceptor = getNetCoreSslAcceptor();
    const int fd = c->sock != nullptr && c->sock->IsValid() ? c->sock->GetHandle() : -1;
    if (acceptor == nullptr || fd < 0) {
        DVRIP_ERROR("%s,%d sock_stream attach sockfd failed!!! conn = %p, sockfd = %d\n", __FILE__, __LINE__,
                    static_cast<void*>(c), fd);
        NetCoreDropTlsHandshake(c);
        connRequestClose(c);
        return;
    }
    const uint64_t now = Infra::CTime::getCurrentMilliSecond();
    if (c->tlsDeadlineMs == 0)
        startClock(c, now + static_cast<uint64_t>(acceptor->HandshakeTimeoutMs()));
    if (c->tlsSession == nullptr && c->bufLen > c->bufPos) {
        // Bytes behind the request came in plain before the handshake: a
        // peer that asked for TLS sends nothing else first, and nothing of
        // it may be taken for protected input.
        DVRIP_WARN("%s,%d %u plain bytes after the request for TLS, conn = %p\n", __FILE__, __LINE__,
                   c->bufLen - c->bufPos, static_cast<void*>(c));
        failHandshake(c, fd);
        return;
    }
    if (c->tlsSession == nullptr && plainRepliesSent(c)) {
        c->tlsSession = acceptor->BeginAccept(fd);
        if (c->tlsSession == nullptr) {
            failHandshake(c, fd);
            return;
        }
    }
    if (c->tlsSession != nullptr) {
        switch (acceptor->StepAccept(c->tlsSession)) {
        case CSslAcceptor::StepDone:
            finishHandshake(c, fd);
            return;
        case CSslAcceptor::StepWantRead:
            c->tlsWants = NetCorePoller::eventIn;
            break;
        case CSslAcceptor::StepWantWrite:
            c->tlsWants = NetCorePoller::eventOut;
            break;
        case CSslAcceptor::StepFailed:
            c->tlsSession = nullptr;  // freed by the acceptor
            failHandshake(c, fd);
            return;
        }
    }
    // Checked after the step: what arrived in time still counts.
    if (now >= c->tlsDeadlineMs) {
        DVRIP_WARN("%s,%d TLS handshake not done within %d ms, conn = %p\n", __FILE__, __LINE__,
                   acceptor->HandshakeTimeoutMs(), static_cast<void*>(c));
        if (c->tlsSession != nullptr)
            acceptor->AbandonAccept(c->tlsSession, true);
        c->tlsSession = nullptr;
        failHandshake(c, fd);
    }
}

void NetCoreAwaitTls(conn* c)
{
    Infra::CGuard guard(*c->connLock);
    if (c->tlsPending == 1)
        return;
    c->tlsPending = 1;
    // What is queued now was sent before the request: plain, ahead of the
    // handshake.
    c->tlsPlainEnd = c->ctrlQ.tail;
}

void NetCoreDropTlsHandshake(conn* c)
{
    if (c->tlsSession != nullptr) {
        CSslAcceptor* acceptor = getNetCoreSslAcceptor();
        if (acceptor != nullptr)
            acceptor->AbandonAccept(c->tlsSession, false);
        else
            SSL_free(c->tlsSession);
        c->tlsSession = nullptr;
    }
    stopClock(c);
}

}  // namespace DVRIP
}  // namespace Zolva
