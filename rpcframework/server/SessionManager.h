// CSessionManager: the list of every live RPC session of the process. It
// closes the sessions of a login when the device's event manager reports a
// "KickOut" event (action 4, index = the login's client id). It does not own
// the sessions: they enter in their constructor and leave in their
// destructor.
#pragma once

#include <list>
#include <string>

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

private:
    CSessionManager();
    ~CSessionManager();
    int checkEvent(const std::string& code, int action);

    Infra::CMutex m_mutex;
    std::list<CRPCSession*> m_sessions;
    bool m_attached = false;
};

} // namespace RPCFramework
} // namespace Zolva
