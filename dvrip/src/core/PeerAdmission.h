// CPeerAdmission: the accepted connections of the core by peer address, and
// those not yet known to have logged in by the time they were accepted.
// It bounds what one address may hold without a login, so that a flood
// from one address never crowds out the others, and finds the connections
// that did not log in within the login time-out. It only chooses: closing
// is the caller's.
//
// Links live in the connection records (conn::peer*, conn::login*); does
// not own them. Guarded by the context lock of the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Zolva {
namespace DVRIP {

struct conn;

class CPeerAdmission {
public:
    // Connections one address may hold without a login; ample for a
    // recorder, which logs in on its first.
    static constexpr size_t kMaxUnauthenticatedPerPeer = 64;
    // Second links one login may hold (a client uses one or two): those
    // beyond count as connections without a login, so that a login cannot
    // lift the bound of its address.
    static constexpr size_t kMaxSecondLinksPerLogin = 64;

    CPeerAdmission() = default;
    CPeerAdmission(const CPeerAdmission&) = delete;
    CPeerAdmission& operator=(const CPeerAdmission&) = delete;

    // The links a login may open before any of them names it: its media
    // links (one per channel and the general one) and the dynamic links it
    // asked for that no connection has joined yet (`unboundLinks`, by its
    // sequence id; a login missing there has none).
    struct LinkAllowance {
        size_t mediaLinks = 0;
        std::vector<std::pair<uint32_t, size_t>> unboundLinks;
    };

    // A main connection that has not logged in, carries no login's calls
    // and is not closing. A sub-connection whose request named a live
    // login of its address is not one: it is waiting for its binding (or
    // its TLS handshake).
    static bool unauthenticated(const conn* c);

    // Enters a connection accepted at `nowMs`; nothing for one already in.
    void admit(conn* c, uint64_t nowMs);
    // An address may hold kMaxUnauthenticatedPerPeer connections without a
    // login, and as many again as the links of each login it holds, which
    // it may open all at once before any names its login. True when
    // `peer` holds more than the first: `logins` then receives the
    // sequence ids of its logins, whose allowances trim needs.
    bool beyondBareBound(const std::string& peer, std::vector<uint32_t>& logins) const;
    // Appends to `evict` the oldest connections of `peer` without a login
    // beyond its bound under `allowance`.
    void trim(const std::string& peer, const LinkAllowance& allowance, std::vector<conn*>& evict) const;
    // Forgets a connection that goes away; nothing for one never admitted.
    void remove(conn* c);
    // A connection without a login of its own whose 0xF6 call passed the
    // session gate for the login `sequence` (of its address): it counts as
    // logged in until that login ends. False when the login already holds
    // kMaxSecondLinksPerLogin others; the connection stays as it was.
    bool secondLink(conn* c, uint32_t sequence);
    // The login `sequence` of address `peer` ended at `nowMs`: its second
    // links count as connections without a login again, their login
    // time-out running from now.
    void loginEnded(const char* peer, uint32_t sequence, uint64_t nowMs);
    // Appends the connections accepted (or left by the login they served)
    // `limitMs` or longer before `nowMs` that still have not logged in.
    // Each is reported once.
    void expire(uint64_t nowMs, uint64_t limitMs, std::vector<conn*>& expired);

    size_t peerCount() const { return m_peers.size(); }
    // Connections admitted from `peer` and still present.
    size_t connectionsOf(const std::string& peer) const;

private:
    struct Peer {
        conn* head = nullptr;  // oldest
        conn* tail = nullptr;
        size_t size = 0;
    };

    void linkLogin(conn* c, uint64_t nowMs);
    void unlinkLogin(conn* c);

    std::unordered_map<std::string, Peer> m_peers;
    // Accept order; the login time-out is one for all, so the oldest is
    // always due first.
    conn* m_loginHead = nullptr;
    conn* m_loginTail = nullptr;
};

}  // namespace DVRIP
}  // namespace Zolva
