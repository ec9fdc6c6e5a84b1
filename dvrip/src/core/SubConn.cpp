// Media sub-connections, bound to a logged-in main connection at the end of
// the poll cycle of their 0xF1 request (or of their TLS handshake).
#include <sys/socket.h>

#include <cstring>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/LoggedInSeqRegistry.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/SendQueue.h"
#include "netframework/Sock.h"

namespace Zolva {
namespace DVRIP {

namespace {

bool isMainKind(int32_t kind)
{
    return kind != connKindStaticSub && kind != connKindDynamicSub;
}

bool channelFits(int linkType, int channel)
{
    if (linkType != 1)
        return true;  // the general media link
    return channel >= 1 && channel <= CDVRIPMagicBox::instance()->getChannelCount();
}

// The logged-in main connection of `sequence`; with `peer`, only one of
// that peer address. Context lock held.
conn* findMainLocked(NetCoreContext* ctx, uint32_t sequence, const conn* except, const char* peer)
{
    if (sequence == 0 || sequence == kSeqListener)
        return nullptr;
    for (conn* m = ctx->conns; m; m = m->next) {
        if (m == except || !isMainKind(m->kind) || m->ulConnSequenceFlag == kSeqListener)
            continue;
        if (m->ulConnSequenceFlag != sequence || m->loggedIn != 1)
            continue;
        if (peer != nullptr && std::strncmp(m->peerIp, peer, sizeof m->peerIp) != 0)
            continue;
        return m;
    }
    return nullptr;
}

}  // namespace

bool NetCoreLoginFrom(NetCoreContext* ctx, uint32_t sequence, const char* peer)
{
    if (ctx == nullptr || peer == nullptr)
        return false;
    // Compared under the lock: on a thread other than the service's the
    // login may end as soon as it is released.
    Infra::CGuard guard(ctx->lock);
    return findMainLocked(ctx, sequence, nullptr, peer) != nullptr;
}

int NetCoreSubConnRequest(conn* c, uint32_t sequence, int linkType, int channel)
{
    if (c->kind != connKindMain || c->loggedIn)
        return 2;
    c->subChn = channel;
    c->subLinkType = linkType;
    c->kind = connKindStaticSub;
    conn* main = nullptr;
    bool tls = false;
    if (c->ctx != nullptr && LoggedInSeqRegistry::find(sequence) && channelFits(linkType, channel)) {
        Infra::CGuard guard(c->ctx->lock);
        // Media of a session go only to the address that logged it in.
        main = findMainLocked(c->ctx, sequence, c, c->peerIp);
        tls = main != nullptr && main->sock != nullptr && main->sock->GetType() == NetFramework::CSock::SOCK_KIND_SSL;
    }
    if (tls) {
        DVRIP_INFO("%s,%d use ssl do_accept\n", __FILE__, __LINE__);
        c->kind = connKindStaticSubTls;
        NetCoreAwaitTls(c);
    }
    if (main == nullptr) {
        DVRIP_WARN("%s,%d not find conn by ulSequencFlag %u!!!\n", __FILE__, __LINE__, sequence);
        c->ulConnSequenceFlag = 0;
        return 1;
    }
    c->ulConnSequenceFlag = sequence;
    return 0;
}

int BindSubConn(conn* sub, int linkType, int channel, uint32_t sequence)
{
    NetCoreContext* ctx = sub->ctx;
    if (ctx == nullptr)
        return 0;
    if (sub->sock == nullptr) {
        DVRIP_ERROR("%s,%d >>> invalid conn, because sock of conn is nul!!!\n", __FILE__, __LINE__);
        return 0;
    }
    const int n = CDVRIPMagicBox::instance()->getChannelCount();
    const char* type = "static-link";
    const int subFd = sub->sock->GetHandle();
    int mainFd = -1;
    if (sub->kind == connKindStaticSub) {
        if (!channelFits(linkType, channel)) {
            DVRIP_WARN("%s,%d sub conn channel %d out of range 1..%d\n", __FILE__, __LINE__, channel, n);
            return 0;
        }
        Infra::CGuard guard(ctx->lock);
        conn* m = findMainLocked(ctx, sequence, sub, sub->peerIp);
        if (m == nullptr)
            return 0;
        mainFd = m->sock ? m->sock->GetHandle() : -1;
        size_t index = linkType == 1 ? static_cast<size_t>(channel - 1) : static_cast<size_t>(n);
        NetCoreReplaceSubSock(m, index, sub->sock);
        sub->sock = nullptr;
    } else {
        type = "dynamic-link";
        {
            Infra::CGuard guard(ctx->lock);
            conn* m = findMainLocked(ctx, sequence, sub, sub->peerIp);
            if (m == nullptr)
                return 0;
            mainFd = m->sock ? m->sock->GetHandle() : -1;
        }
        // The link manager comes before the context lock in the lock order:
        // the socket goes to it once that lock is released. The login found
        // stays meanwhile: connections end only on this thread.
        NetCoreDynamicAttachProc attach = getNetCoreDynamicAttachProc();
        if (attach == nullptr || !attach(sub->connId, sub->connJoin, sub->sock)) {
            DVRIP_ERROR("%s,%d bind socket to sub conn failed; [major-fd = %d, sub-fd = %d, connid = %u, suquen = %u]\n",
                        __FILE__, __LINE__, mainFd, subFd, sub->connId, sequence);
            return 0;
        }
        sub->sock = nullptr;
    }
    sub->ulConnSequenceFlag = 0;
    sub->flags.fetch_and(~static_cast<uint32_t>(connFlagReadable | connFlagWritable));
    DVRIP_INFO("%s,%d >>> move sock to sub-sock-lists [major-fd = %d, sub-fd = %d, chn = %d, connid = %u, "
               "suquen = %u, type = %s]\n",
               __FILE__, __LINE__, mainFd, subFd, channel, sub->connId, sequence, type);
    return 1;
}

namespace {

void closeSubSock(NetFramework::CSock* sock)
{
    sock->Close();
    delete sock;
}

std::vector<std::pair<NetFramework::CSock*, uint32_t>>::iterator holdOf(conn* c, NetFramework::CSock* sock)
{
    auto it = c->subsockHolds.begin();
    while (it != c->subsockHolds.end() && it->first != sock)
        ++it;
    return it;
}

}  // namespace

void NetCoreReplaceSubSock(conn* c, size_t index, NetFramework::CSock* sock)
{
    Infra::CGuard guard(*c->connLock);
    NetFramework::CSock* old = c->subsock[index];
    c->subsock[index] = sock;
    // Media waiting for this link is sent once the poll cycle watches it.
    NetCoreNotice(c);
    if (old == nullptr || old == sock)
        return;
    // The poller may watch the old one as the general media link: it is
    // forgotten while its descriptor is still open.
    if (c->ctx != nullptr && c->ctx->poller != nullptr && c->mediaWatch.fd >= 0 &&
        c->mediaWatch.fd == old->GetHandle()) {
        c->ctx->poller->forget(c->mediaWatch.fd);
        c->mediaWatch.fd = -1;
        c->mediaWatch.events = 0;
    }
    if (holdOf(c, old) == c->subsockHolds.end()) {
        closeSubSock(old);
        return;
    }
    // Its sender may be writing now: the descriptor stays reserved for it,
    // and the peer of the old link learns at once that it is gone.
    if (old->IsValid())
        ::shutdown(old->GetHandle(), SHUT_RDWR);
    c->retiredSubsocks.push_back(old);
}

bool NetCoreHoldSubSock(conn* c, NetFramework::CSock* sock)
{
    if (c == nullptr || sock == nullptr)
        return false;
    Infra::CGuard guard(*c->connLock);
    auto hold = holdOf(c, sock);
    if (hold != c->subsockHolds.end()) {
        ++hold->second;
        return true;
    }
    bool bound = false;
    for (size_t i = 0; i < kMaxSubSocks && !bound && !c->subsock.empty(); ++i)
        bound = c->subsock.get(i) == sock;
    if (bound)
        c->subsockHolds.emplace_back(sock, 1u);
    return bound;
}

void NetCoreReleaseSubSock(conn* c, NetFramework::CSock* sock)
{
    if (c == nullptr || sock == nullptr)
        return;
    Infra::CGuard guard(*c->connLock);
    auto hold = holdOf(c, sock);
    if (hold == c->subsockHolds.end() || --hold->second > 0)
        return;
    c->subsockHolds.erase(hold);
    for (auto it = c->retiredSubsocks.begin(); it != c->retiredSubsocks.end(); ++it) {
        if (*it == sock) {
            c->retiredSubsocks.erase(it);
            closeSubSock(sock);
            return;
        }
    }
}

void ReleaseBoundSubConn(conn* sub)
{
    DVRIP_INFO("%s,%d >>> delete sub conn[%p] of sub-link\n", __FILE__, __LINE__, static_cast<void*>(sub));
    // Nothing of its login goes with it: the logged-in registry and the
    // user-id map are the login connection's own.
    if (sub->onFini)
        sub->onFini(sub);
    {
        Infra::CGuard guard(*sub->connLock);
        DvrNetReleaseQueuesLocked(sub);
    }
    if (sub->ctx)
        del_conn_from_ctx(sub->ctx, sub);
    NetCoreLeave(sub);
    NetCoreFreeConn(sub);
}

}  // namespace DVRIP
}  // namespace Zolva
