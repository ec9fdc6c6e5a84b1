#include "dvrip/src/core/PeerAdmission.h"

#include "dvrip/src/core/Conn.h"

namespace Zolva {
namespace DVRIP {

bool CPeerAdmission::unauthenticated(const conn* c)
{
    return c->kind == connKindMain && c->loggedIn == 0 && c->secondLinkOf == 0 && !connCloseRequested(c);
}

void CPeerAdmission::admit(conn* c, uint64_t nowMs)
{
    if (c->peerGroup != nullptr)
        return;
    Peer& peer = m_peers[c->peerIp];
    c->peerGroup = &peer;
    c->peerPrev = peer.tail;
    c->peerNext = nullptr;
    if (peer.tail != nullptr)
        peer.tail->peerNext = c;
    else
        peer.head = c;
    peer.tail = c;
    ++peer.size;

    linkLogin(c, nowMs);
}

bool CPeerAdmission::beyondBareBound(const std::string& peer, std::vector<uint32_t>& logins) const
{
    logins.clear();
    auto it = m_peers.find(peer);
    if (it == m_peers.end())
        return false;
    // The walks stay short: a flood keeps its address at the bound.
    size_t waiting = 0;
    for (conn* p = it->second.head; p != nullptr; p = p->peerNext) {
        if (unauthenticated(p))
            ++waiting;
    }
    if (waiting <= kMaxUnauthenticatedPerPeer)
        return false;
    for (conn* p = it->second.head; p != nullptr; p = p->peerNext) {
        if (p->kind == connKindMain && p->loggedIn == 1)
            logins.push_back(p->ulConnSequenceFlag);
    }
    return true;
}

void CPeerAdmission::trim(const std::string& peer, const LinkAllowance& allowance, std::vector<conn*>& evict) const
{
    auto it = m_peers.find(peer);
    if (it == m_peers.end())
        return;
    size_t waiting = 0;
    size_t bound = kMaxUnauthenticatedPerPeer;
    for (conn* p = it->second.head; p != nullptr; p = p->peerNext) {
        if (unauthenticated(p))
            ++waiting;
        if (p->kind != connKindMain || p->loggedIn != 1)
            continue;
        bound += allowance.mediaLinks;
        for (const auto& links : allowance.unboundLinks) {
            if (links.first == p->ulConnSequenceFlag) {
                bound += links.second;
                break;
            }
        }
    }
    for (conn* p = it->second.head; p != nullptr && waiting > bound; p = p->peerNext) {
        if (!unauthenticated(p))
            continue;
        evict.push_back(p);
        --waiting;
    }
}

void CPeerAdmission::remove(conn* c)
{
    if (c->peerGroup != nullptr) {
        Peer* peer = static_cast<Peer*>(c->peerGroup);
        if (c->peerPrev != nullptr)
            c->peerPrev->peerNext = c->peerNext;
        else
            peer->head = c->peerNext;
        if (c->peerNext != nullptr)
            c->peerNext->peerPrev = c->peerPrev;
        else
            peer->tail = c->peerPrev;
        c->peerPrev = c->peerNext = nullptr;
        c->peerGroup = nullptr;
        if (--peer->size == 0)
            m_peers.erase(c->peerIp);
    }
    unlinkLogin(c);
}

bool CPeerAdmission::secondLink(conn* c, uint32_t sequence)
{
    if (c->secondLinkOf == sequence)
        return true;
    if (c->peerGroup != nullptr) {
        size_t links = 0;
        for (conn* p = static_cast<Peer*>(c->peerGroup)->head; p != nullptr; p = p->peerNext) {
            if (p->secondLinkOf == sequence && !connCloseRequested(p))
                ++links;
        }
        if (links >= kMaxSecondLinksPerLogin)
            return false;
    }
    c->secondLinkOf = sequence;
    return true;
}

void CPeerAdmission::loginEnded(const char* peer, uint32_t sequence, uint64_t nowMs)
{
    if (peer == nullptr || sequence == 0)
        return;
    auto it = m_peers.find(peer);
    if (it == m_peers.end())
        return;
    for (conn* p = it->second.head; p != nullptr; p = p->peerNext) {
        if (p->secondLinkOf != sequence)
            continue;
        p->secondLinkOf = 0;
        // One that logged in itself meanwhile is passed over when due.
        unlinkLogin(p);
        linkLogin(p, nowMs);
    }
}

void CPeerAdmission::linkLogin(conn* c, uint64_t nowMs)
{
    // Times only grow: the tail stays the one due last.
    c->acceptedMs = nowMs;
    c->loginQueued = true;
    c->loginPrev = m_loginTail;
    c->loginNext = nullptr;
    if (m_loginTail != nullptr)
        m_loginTail->loginNext = c;
    else
        m_loginHead = c;
    m_loginTail = c;
}

void CPeerAdmission::unlinkLogin(conn* c)
{
    if (!c->loginQueued)
        return;
    if (c->loginPrev != nullptr)
        c->loginPrev->loginNext = c->loginNext;
    else
        m_loginHead = c->loginNext;
    if (c->loginNext != nullptr)
        c->loginNext->loginPrev = c->loginPrev;
    else
        m_loginTail = c->loginPrev;
    c->loginPrev = c->loginNext = nullptr;
    c->loginQueued = false;
}

void CPeerAdmission::expire(uint64_t nowMs, uint64_t limitMs, std::vector<conn*>& expired)
{
    while (m_loginHead != nullptr) {
        conn* c = m_loginHead;
        if (unauthenticated(c)) {
            if (nowMs < c->acceptedMs + limitMs)
                return;
            expired.push_back(c);
        }
        // Logged in, a login's second link, bound for a media link or
        // closing: not due (a second link whose login ends is queued anew).
        unlinkLogin(c);
    }
}

size_t CPeerAdmission::connectionsOf(const std::string& peer) const
{
    auto it = m_peers.find(peer);
    return it == m_peers.end() ? 0 : it->second.size;
}

}  // namespace DVRIP
}  // namespace Zolva
