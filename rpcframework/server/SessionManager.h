// CSessionManager: the list of every live RPC session of the process. It
// closes the sessions of a login when the device's event manager reports a
// "KickOut" event (action 4, index = the login's client id), and bounds the
// network sessions one peer address holds without a login: beyond the
// bound the oldest of them is closed, so a flood from one address never
// crowds out the others. It does not own the sessions: they enter in their
// constructor and leave in their destructor.
#pragma once

#include <list>
#include <string>
#include <unordered_map>

#include "infra/infra3/Mutex.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace RPCFramework {

class CRPCSession;

class CSessionManager {
public:
    static CSessionManager* instance();

    // 0, or -1 for null or a session already listed.
    int addSession(CRPCSession* session);
    // 0, or -1 for null or a session not listed.
    int removeSession(CRPCSession* session);
    // The action handler attached to the event manager.
    void onEvent(const std::string& code, int index, int action, const Json::Value* param,
                 const Json::Value* data);
    void handleKickOutEvent(int index);
    // Number of listed sessions.
    int sessionCount();

    // Network sessions one address may hold without a login.
    static constexpr size_t kMaxUnauthenticatedPerPeer = 64;
    // A listed network session from `peer` that has not logged in; the
    // oldest such session of that address is closed when it holds more.
    void admitUnauthenticated(CRPCSession* session, const std::string& peer);
    // The session has logged in: it no longer counts against its address.
    void loggedIn(CRPCSession* session);
    // Sessions of `peer` counted as not logged in.
    size_t unauthenticatedOf(const std::string& peer);

private:
    CSessionManager();
    ~CSessionManager();
    int checkEvent(const std::string& code, int action);
    // Under m_mutex.
    void forgetUnauthenticated(CRPCSession* session);

    struct Entry {
        std::list<CRPCSession*>::iterator self;
        // Valid while `waiting` is set: the place in its address's list.
        std::string peer;
        std::list<CRPCSession*>::iterator waitingAt;
        bool waiting = false;
    };

    Infra::CMutex m_mutex;
    std::list<CRPCSession*> m_sessions;
    std::unordered_map<CRPCSession*, Entry> m_entries;
    // Sessions without a login by address, oldest first.
    std::unordered_map<std::string, std::list<CRPCSession*>> m_waiting;
    bool m_attached = false;
};

} // namespace RPCFramework
} // namespace Zolva
