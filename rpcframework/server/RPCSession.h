// CRPCSession: the server side of one JSON-RPC connection (a network
// connection, or an in-process client stream). It hands every received
// request to the worker pool, checks the session id and the caller's
// authority, serves the "system." methods, routes every other call to the
// per-session service object of its group, and turns the handler's result
// into a reply, a close or nothing.
//
// Owns its connection stream and its service objects; deletes itself once
// its connection has ended, no call runs and no request waits to run.
// A request runs under the session lock, which is released while a service
// call runs: on the reactor thread that received it when nothing of the
// session waits in the pool (the common case, without a hand-over), else on
// a worker of the pool. Reactor messages arrive on reactor threads.
#pragma once

#include <atomic>
#include <list>
#include <map>
#include <string>

#include <json/value.h>

#include "infra/component/ServerInfo.h"
#include "infra/infra3/Mutex.h"
#include "infra/memory/Packet.h"
#include "infra/memory/SharedPtr.h"
#include "netframework/NetHandler.h"
#include "rpcframework/common/MessageNode.h"
#include "rpcframework/common/RPCMessages.h"

namespace Zolva {
namespace NetFramework {
class CSockStream;
}

namespace RPCFramework {

class CRPCServiceBase;
class CRPCUniformStream;

class CRPCSession : public NetFramework::CNetHandler {
public:
    enum State { stateOpen = 0, stateClosing = 1, stateClosed = 2 };

    // Deleter of the shared pointer that holds an in-process session: the
    // last holder closes the session instead of deleting it.
    struct Destructor {
        void operator()(CRPCSession* session) const;
    };

    CRPCSession();

    // Network session: takes the accepted socket (and the bytes already
    // read from it) into a new connection stream. 0, or -1 when the socket
    // is null or its peer address cannot be read (the caller keeps it then).
    int Start(NetFramework::CSockStream* sock, const char* bytes, int length);
    // Adds the supplier's services ("SubServices") to the route map under
    // its group name ("Service"); a service already routed keeps its group.
    // A name the session does not route yet is looked up again in the
    // server's suppliers when a call names it, if what they offer has
    // changed since the session last read them.
    int SetRouteMap(Json::Value& routeMap);
    void SetPriorityMethods(const std::list<std::string>& methods);
    // In-process session: the handler id of the client stream to notify.
    void SetInprocID(int id);

    // Hands one received message to the worker pool.
    bool proc_data_arrive(MessageNodePtr message);
    // Runs one request on a worker thread.
    bool proc_task(MessageNodePtr message);
    // Runs one request that the receiving reactor thread kept.
    static void run_deferred(void* request);
    // A queued request taken back by the pool without running it.
    void proc_task_withdrawn();
    // The oldest reply waiting for the in-process peer.
    bool GetResponse(MessageNodePtr& out);

    // Forwarder targets of the service base.
    int SendNotify(Json::Value& message, Memory::CPacket* attachment, int code, CRPCServiceBase* service);
    int SendStream(Json::Value& message, Memory::CPacket* text, Memory::CPacket* binary);
    int AllocSID();
    // Gives the session its id on the first call (a non-zero random 31-bit
    // value); later calls return the same id.
    int AllocSessionID();
    void GetPeerAddress(char* buffer, unsigned length);
    void GetSessionDebugInfo(Json::Value& out);
    int SetTargetClassID(const Component::ClassID& cid);
    Component::ClassID GetTargetClassID(Component::ClassID& out);
    int SetClientID(int id);
    int GetClientID();
    bool IsNetworkSession();
    int GetSessionID() const { return m_session.load(); }

    // Asks for the teardown; callable from any thread.
    void Close() override;
    void CloseSession();

    int handle_message(int from_id, int msg, int attach) override;
    int64_t handle_timeout(int id) override;
    int handle_close(NetFramework::CNetHandler* handler) override;

    // Limits of a network session before its login: a larger message
    // closes the connection.
    static constexpr uint64_t kLoginMessageLimit = 65536;

private:
    ~CRPCSession() override;

    // The stream's receiver: proc_data_arrive without a result.
    void on_data_arrive(MessageNodePtr message);
    // One request, under the session lock; `fromPool` when a worker took
    // it from the pool's queue.
    void run_task(const MessageNodePtr& message, bool fromPool);

    // Request processing (session lock held).
    // Runs the service's method with the session lock released.
    int call_service(CRPCServiceBase* service, const Json::Value& request, Memory::CPacket& in,
                     Json::Value& reply, Memory::CPacket& out);
    void proc_request_arrive(Json::Value& request, Memory::CPacket& attachment);
    // The session's service of the group that routes `name`, made on first
    // use; null when none. A name not routed yet makes the session read the
    // server's current route maps, when they changed since its last reading.
    CRPCServiceBase* get_service(const std::string& name);
    void add_routes(const Json::Value& routeMap);
    // Reads the suppliers' route maps again when the route-map generation
    // has moved since the session's last reading (session lock held).
    void refresh_routes();
    void deal_request(CRPCServiceBase* service, Json::Value& request, Memory::CPacket& attachment);
    void proc_sending(const Json::Value& request, Json::Value& reply, Memory::CPacket& attachment);
    void fillResponseError(Json::Value& reply);
    void sendErrorResponse(const Json::Value& request, unsigned int code);
    int sendResponse(const Json::Value& message, Memory::CPacket* attachment);
    void proc_parse_error();
    void proc_close();
    // Closes the session once the peer's input has ended and every request
    // it sent has been answered (session lock held).
    void close_if_drained();
    // The guard timer's check: a network session that has not logged in,
    // or whose message stays partly received, is closed after its limit.
    int64_t check_guard();
    // After a call on `service` ends: releases it when the session is
    // closing and it has no other call; true when it was released.
    bool release_if_closing(CRPCServiceBase* service);
    // Ends a closing session once no service and no queued request is left.
    void check_final_close();

    // Authority (session lock held).
    bool checkAuthority(const Json::Value& request);
    void set_service_auth(CRPCServiceBase* service);

    // System methods and multicall (session lock held).
    void dealSystemCall(Json::Value& request);
    void multiCall(Json::Value& request, bool secure);
    int dealMultiCall(Json::Value& request, Memory::CPacket& in, Json::Value& reply, Memory::CPacket& out);
    int decryptMultiSec(Json::Value& request, Json::Value& reply, std::string& salt, std::string& cipher);
    int encryptMultiSec(Json::Value& request, Json::Value& reply, const std::string& salt,
                        const std::string& cipher);
    void listService(Json::Value& request);
    void listMethod(Json::Value& request);
    void getAPIVersion(Json::Value& request);
    void unknownSystemMethod(Json::Value& request);
    void methodHelp(bool help, Json::Value& request);
    void systemMethodHelp(bool help, const std::string& name, Json::Value& reply);

    int m_state = stateOpen;
    std::atomic<int32_t> m_session{0};
    CRPCUniformStream* m_uniform_stream = nullptr;
    // Lock order: the session lock first; under it the server's supplier
    // lock (a service made for the session), the reactor's locks and the
    // session's other locks below, which are leaves. Nothing takes the
    // session lock under another lock of the framework.
    Infra::CMutex m_mutex;
    std::string m_remote_ip;
    // Service name -> group: the suppliers' route maps when the session was
    // made, and what they have gained since (a supplier registered, a service
    // added to a group), read when a call or "system.listService" needs it.
    std::map<std::string, std::string> m_route_map;
    // The route-map generation of the last reading (session lock held).
    uint64_t m_routes_generation;
    std::map<std::string, CRPCServiceBase*> m_service_map;
    Json::Value m_authority;
    int32_t m_sid = 512;
    Infra::CMutex m_sid_mutex;
    Json::Value m_login_response;
    Infra::CMutex m_task_mutex;
    // Requests handed over and not yet started: in the pool's queue
    // (m_queued) or kept by the reactor thread that received them.
    int32_t m_task_count = 0;
    int32_t m_queued = 0;
    int32_t m_deferred = 0;
    // Requests being run by a worker (session lock held to change).
    int32_t m_running = 0;
    bool m_input_ended = false;
    // Guard limits in milliseconds (0: none), the session's start and its
    // timer id (0: none).
    uint64_t m_login_limit_ms = 0;
    uint64_t m_receive_limit_ms = 0;
    uint64_t m_started_ms = 0;
    int m_guard_timer = 0;
    CRPCServiceBase* m_global_service = nullptr;
    // Login identity: client id and target class, set by the login while the
    // session lock is released; guarded by their own lock.
    Infra::CMutex m_login_mutex;
    std::string m_cid_name;
    bool m_has_cid = false;
    int32_t m_client_id = 0;
    // A deferred login (SendNotify with code 3) parks its authority and
    // reply here until the reactor applies them under the session lock.
    Infra::CMutex m_deferred_mutex;
    Json::Value m_deferred_authority;
    Json::Value m_deferred_response;
    bool m_has_deferred = false;
    std::atomic<int> m_inproc_id{0};
    std::list<MessageNodePtr> m_response_list;
    Infra::CMutex m_response_mutex;
    Infra::CMutex m_priority_mutex;
    std::list<std::string> m_priority_methods;
};

} // namespace RPCFramework
} // namespace Zolva
