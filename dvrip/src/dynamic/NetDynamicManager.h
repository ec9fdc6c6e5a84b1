// CNetDynamicManager: the owner of all dynamic sub-links. A logged-in
// client asks for a link (AddConnection gives it an id and a port), binds
// a new connection to it (RegisterSubConn, AttachSubConnSock), and then
// drives one media operation on it with requests of its main connection
// (SetConnOperation). The thread "NetDynamicManager" watches every link
// socket: it answers keep-alives, deletes a link whose peer closed or
// failed, and removes links whose operation has died. Links also end with
// their login session (DeleteSession) or on request (DeleteConnection), and
// a TCP link that no connection joins within the core's login time-out is
// dropped: its client is not coming. A join lasts from its registration to
// its socket's arrival or its failure (a TLS handshake that fails, say);
// several may be under way for one link, the first socket to arrive binds
// it, and a link whose joins all failed before any socket came waits again
// as one nobody joined. Outbound sub-link registrations wait here for the
// auto-register service.
//
// Process-wide; every call may come from any thread. The map lock guards
// the links and every processor reached through them, and is held from the
// lookup of a link to the end of what is done with it. The pending lock
// guards the outbound registrations only and is taken beneath the map lock,
// never the other way: a registration lasts no longer than its link.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "infra/infra3/Function.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/RecursiveMutex.h"
#include "infra/infra3/Thread.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}
namespace NetFramework {
class CSock;
}

namespace DVRIP {

struct conn;
class CNetDynamicProc;

struct tagNetDynamicInfo {
    int sessionId = 0;
    uint32_t connId = 0;
    char address[64] = {};
    uint16_t port = 0;
    // 1 while joined: a join is under way or the link holds its socket.
    int registered = 0;
    CNetDynamicProc* proc = nullptr;
    // When it was asked for (monotonic milliseconds).
    uint64_t createdMs = 0;
    // The marks of the joins under way: connections that joined and whose
    // socket has not come yet.
    std::vector<uint64_t> joins;
};

struct tagRegSubConn {
    char address[32] = {};
    int port = 0;
};

class CNetDynamicManager : private Infra::CThread {
public:
    static constexpr uint32_t maxConnId = 16777214;
    // Links one login session may hold; AddConnection refuses more.
    static constexpr int maxSessionLinks = 1024;

    static CNetDynamicManager* instance();

    // 1 when the link was made; 0 for protocol 3 and above, or when the
    // session already holds maxSessionLinks links.
    int AddConnection(int protocol, unsigned* connId, int* port, const char* address, const int* sessionId);
    int DeleteConnection(unsigned connId);
    int DeleteSession(int sessionId);
    // keepSocket 1: the socket comes later (AttachSubConnSock) and `join`
    // receives the mark of this join; keepSocket 0: the link takes `sock`
    // now and `join` may be null.
    int RegisterSubConn(int sessionId, unsigned connId, NetFramework::CSock* sock, int keepSocket, uint64_t* join);
    // The socket of the join `join` of the link: 1 when the link took it;
    // 0 when the link is gone, the join is not one of it under way, or
    // another join's socket came first. The join is over either way.
    int AttachSubConnSock(unsigned connId, uint64_t join, NetFramework::CSock* sock);
    // The connection of the join `join` of the link ended before its socket
    // reached the link (its TLS handshake failed, its binding was refused,
    // it was closed): that join is over, and only it. A link left with no
    // join under way and no socket waits again as one nobody joined, and
    // ends at once when the login time-out since it was asked for has
    // passed. 1 when the join was one of the link under way.
    int JoinFailed(unsigned connId, uint64_t join);
    int SetConnOperation(unsigned connId, int code, const std::string& request, std::string* fault);
    int SetSessionOperation(int sessionId, int code, const std::string& request);
    CNetDynamicProc* SearchProc(unsigned connId);
    int GetSession(int handle);
    // The login session of a link, or -1.
    int GetLinkSession(unsigned connId);
    bool GetConnMaxNum(int sessionId);
    // Links of the session in the map.
    int sessionLinks(int sessionId);
    // TCP links of the session that no connection has joined yet, within
    // the login time-out.
    int unboundLinks(int sessionId);
    // Only for a link in the map: the registration of a link that ended
    // meanwhile is not kept.
    void PushRegSubConn(unsigned connId, const std::string& address, int port);
    int PopRegSubConn(unsigned* connId, std::string* address, int* port);
    int initSubLinkTransmiter(unsigned connId);
    bool attachSubLinkexception(unsigned connId, const Infra::TFunction1<void, unsigned int>& proc);
    int subLinkTransmit(unsigned connId, const uint8_t header[32], const Json::Value& body,
                        const Memory::CPacket* data, int* queued);
    int GetOperationChannel(int code, const std::string& request);
    // The value of the last line of the text named `key`, or "".
    static std::string GetValue(const std::string& key, const std::string& text);

    // Links in the map (for tests and the console).
    size_t linkCount();
    // Wakes the thread so that it watches a changed set of sockets now.
    void wake();

private:
    CNetDynamicManager();
    ~CNetDynamicManager() override;
    void threadProc() override;
    // 0 when it deleted a link, 1 when every link is alive.
    int DeleteDeadConnection();
    // 0 when no id could be drawn.
    uint32_t AllocConnID();
    // Deletes the link with its pending registration. Map lock held.
    void deleteLocked(std::map<uint32_t, tagNetDynamicInfo>::iterator it);
    // A TCP link that no connection joined within `limitMs` (0: no limit)
    // of being asked for.
    static bool unjoinedPast(const tagNetDynamicInfo& info, uint64_t nowMs, uint64_t limitMs);
    // Drops the links unjoined past the login time-out, with their pending
    // registrations; the milliseconds until the next one is due (at most
    // `waitMs`).
    int dropUnjoined(int waitMs);

    std::map<uint32_t, tagNetDynamicInfo> m_dynamic;
    // The mark of the last join; under the map lock. Never used twice, so
    // a mark names one join of one link only, whatever id a later link
    // draws.
    uint64_t m_lastJoin = 0;
    std::map<uint32_t, tagRegSubConn> m_pending;
    Infra::CMutex m_pendingLock;
    Infra::CRecursiveMutex m_mapLock;
    int m_wake[2] = {-1, -1};
    // When the thread's wait ends (monotonic milliseconds); under the map
    // lock. A link due earlier wakes it.
    uint64_t m_waitUntilMs = 0;
};

// Installs the dynamic links in the DVRIP core: the binding of arrived
// sub-connections, the end of login sessions, the auto-register queue and
// the talk's main-connection lookup.
void initDynamicLinks();

}  // namespace DVRIP
}  // namespace Zolva
