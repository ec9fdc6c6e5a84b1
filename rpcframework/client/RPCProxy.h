// CRPCProxy: the client side of one JSON-RPC connection. Owns the
// connection stream; runs the two-step login, the keep-alive, numbers the
// outgoing requests and routes every reply and notification to the client
// module it belongs to. Modules that log in to the same server with the same
// credentials may share one proxy; in this program each module has its own.
//
// Never calls a module: it queues messages per module and posts reactor
// messages to the module's handler id; the module fetches them with Recv.
// One mutex guards everything; module mutex before proxy mutex before the
// process-wide remote-list mutex. Deleted by the reactor after Close.
#pragma once

#include <cstdint>
#include <list>
#include <map>

#include <json/value.h>

#include "infra/infra3/Mutex.h"
#include "infra/memory/SharedPtr.h"
#include "netframework/NetHandler.h"

namespace Zolva {
namespace Memory {
class CPacket;
}
namespace Component {
struct ServerInfo;
}

namespace RPCFramework {

struct MessageNode;
class CRPCUniformStream;

class CRPCProxy : public NetFramework::CNetHandler {
public:
    typedef Memory::TSharedPtr<MessageNode> NodePtr;

    enum State {
        stateCreated = 0,
        stateConnecting = 1,
        stateConnected = 2,
        stateLogin1Sent = 3,
        stateLogin2Awaited = 4,
        stateLogin2Sent = 5,
        stateLoggedIn = 6,
        stateLogoutSent = 7,
        stateLogoutAnswered = 8,
        stateBroken = 9,
    };
    // Request types of the routing records.
    enum { typeCall = 1, typeAttach = 2, typeSubscribed = 3, typeDetach = 4, typeLogout = 6 };
    // Share modes: 0 shared (made when missing), 1 shared only, 2 own.
    enum { shareAny = 0, shareExisting = 1, shareNone = 2 };

    // A started proxy, or null when the information is incomplete, no
    // proxy can be shared (mode 1) or the connection cannot be started.
    static CRPCProxy* Create(const Component::ServerInfo* info, int moduleId, int shareMode,
                             const char* connectId);

    int Start(const Component::ServerInfo* info, int moduleId);
    // Login step 1 or 2; writes "id" and "session" into the request. The id
    // of the reply the module will get (1, 2 or a counter value), or -1.
    int Login(Json::Value& request, int moduleId, int step);
    int Logout(Json::Value& request, int moduleId, bool force);
    // Sends a request in the logged-in state; the request id, or -1.
    int Send(Json::Value& request, const Memory::CPacket* binary, int moduleId, int type,
             uint64_t key);
    // The oldest message queued for the module: 0, or -1 when none.
    int Recv(NodePtr& out, int moduleId);
    // The module stops using the proxy; an own proxy closes.
    void Close(int moduleId);

    int handle_message(int from_id, int msg, int attach) override;
    int64_t handle_timeout(int id) override;
    int handle_close(NetFramework::CNetHandler* handler) override;

    void GetState(Json::Value& out);
    int GetStateValue();
    // Keep-alive period in seconds.
    unsigned keepAlivePeriod();

    struct router_node {
        int moduleId;
        int type;
        uint64_t key;
    };

private:
    explicit CRPCProxy(bool unshared);
    ~CRPCProxy() override;

    void proc_message_arrive(NodePtr node);
    void deliver(int moduleId, const NodePtr& node);
    void loginDispatch(const NodePtr& node);
    void applyKeepAlive(const Json::Value& reply);
    void connected();
    void connectionLost();
    void onReply(const NodePtr& node);
    void onNotification(const NodePtr& node);
    void onLogoutReply(const NodePtr& node);
    int keepAlive();
    int sendLogin(Json::Value& request);
    void replaceIpAddr(Json::Value& request);
    bool sameAsRemembered(const Json::Value& request, int step);
    void markUnusable();

    Infra::CMutex m_mutex;
    CRPCUniformStream* m_stream = nullptr;
    int m_state = stateCreated;
    uint32_t m_loginIndex = 0;
    int32_t m_counter = 1;
    int32_t m_sessionId = 0;
    int32_t m_keepAliveCredit = 1;
    int m_keepAliveTimer = 0;
    uint32_t m_keepAlivePeriod = 15;
    std::map<uint64_t, router_node> m_notifyMap;
    std::map<int32_t, router_node> m_requestMap;
    std::map<int, std::list<NodePtr>> m_response_map;
    std::map<int, Json::Value> m_pendingLogin;
    std::list<int> m_modules;
    Json::Value m_loginRequest[2];
    Json::Value m_loginReply[2];
    uint8_t m_unshare_flag;
    const uint32_t m_sessionUid = 512;
    uint8_t m_firstStepSuccess = 0;
};

} // namespace RPCFramework
} // namespace Zolva
