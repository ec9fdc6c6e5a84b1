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
#include <vector>

namespace Zolva {
namespace DVRIP {

struct conn;

class CPeerAdmission {
public:
    // Connections one address may hold without a login; ample for a
    // recorder, which logs in on its first.
    static constexpr size_t kMaxUnauthenticatedPerPeer = 64;

    CPeerAdmission() = default;
    CPeerAdmission(const CPeerAdmission&) = delete;
    CPeerAdmission& operator=(const CPeerAdmission&) = delete;

    // A main connection that has not logged in and is not closing. A
    // sub-connection whose request named a live login of its address is
    // not one: it is waiting for its binding (or its TLS handshake).
    static bool unauthenticated(const conn* c);

    // Enters a connection accepted at `nowMs`. An address may hold
    // kMaxUnauthenticatedPerPeer connections without a login, and as many
    // again as the media links (`mediaLinksPerLogin`) of each login it
    // holds, which it may open all at once before any names its login.
    // The oldest of its connections beyond that are appended to `evict`.
    void admit(conn* c, uint64_t nowMs, uint32_t mediaLinksPerLogin, std::vector<conn*>& evict);
    // Forgets a connection that goes away; nothing for one never admitted.
    void remove(conn* c);
    // Appends the connections accepted `limitMs` or longer before `nowMs`
    // that still have not logged in. Each is reported once.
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

    void unlinkLogin(conn* c);

    std::unordered_map<std::string, Peer> m_peers;
    // Accept order; the login time-out is one for all, so the oldest is
    // always due first.
    conn* m_loginHead = nullptr;
    conn* m_loginTail = nullptr;
};

}  // namespace DVRIP
}  // namespace Zolva
