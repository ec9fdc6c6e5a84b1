// CRPCModule: the client end of the JSON-RPC protocol. A derived class logs
// in to a server (this program's own, in process, or one over TCP), makes
// calls, subscribes and unsubscribes; its member procedures are called with
// each reply or notification, or with a null message when a request times
// out, the connection is lost or the module is closed.
//
// Owns its proxy (the connection) and its request and subscription tables.
// Procedures run without any module lock, on the reactor thread that
// delivered the reply, on the tick timer's thread for time-outs, or on the
// thread that calls Close; they must not block (no BlockLogin/BlockLogout
// inside a procedure). The blocking operations wait on the caller's thread
// and are refused (-1) on a reactor thread.
//
// Lifetime: the derived class calls Close() when done and deletes the object
// in its handle_close(), which the reactor calls afterwards.
#pragma once

#include <cstdint>

#include "infra/memory/SharedPtr.h"
#include "netframework/NetHandler.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}
namespace Component {
struct ServerInfo;
}

namespace RPCFramework {

struct MessageNode;

class CRPCModule : public NetFramework::CNetHandler {
public:
    // Reply and notification procedure of a derived class, converted with
    // static_cast<CRPCModule::Proc>(&Derived::onReply). The tag is the
    // request id for replies and time-outs, and the subscription's proc id
    // (else its SID) for notifications.
    typedef void (CRPCModule::*Proc)(const Json::Value& message, const Memory::CPacket& binary,
                                     uint32_t tag);

    // Time-outs count in ticks of this many milliseconds.
    enum { tickMs = 500 };

    CRPCModule();
    // Close() must have run.
    ~CRPCModule() override;

    // Copies the server information and opens a new connection (proxy) of
    // this module's own; an older one is closed. 0, or -1 (last error
    // 0x10070007 when the connection could not be made).
    int InitNewSession(const Component::ServerInfo* info);

    // Sends a request ("method" and "params"; "id" and "session" are the
    // proxy's). The procedure runs exactly once, with the reply or with a
    // null message after `ticks` ticks, on connection loss or Close. The
    // request id (> 0), or -1.
    int Call(const Json::Value& request, Proc proc, unsigned ticks,
             const Memory::CPacket* binary = nullptr);
    // Subscribes; "params"."proc" (when present, non-zero) names the
    // subscription. A confirmed attach routes later notifications to
    // notifyProc. Times out after `seconds` seconds.
    int Attach(const Json::Value& request, Proc proc, Proc notifyProc, int seconds);
    // Unsubscribes by "params"."proc" or "params"."SID".
    int Detach(const Json::Value& request, Proc proc, int ticks);

    // The two-step login built from the server information: > 0 with the
    // last login reply in `reply` (success when getResponseResult is true),
    // 0 when the first step failed or a step timed out, -1 when the module
    // has no connection or a request could not be built or sent.
    int BlockLogin(Json::Value& reply, int ticks);
    // One login step with the caller's own request: the reply's id (> 0)
    // with `reply` filled, 0 on time-out, -1 on failure.
    int BlockLogin(const Json::Value& request, Json::Value& reply, int step, int ticks);
    // Same results; the logout method follows the login type.
    int BlockLogout(Json::Value& reply, int ticks);

    // "result" of a reply (a boolean as it is, any other non-null value
    // true, no "result" false); "error"."code" becomes the thread's last
    // error and *code (200 when there is none).
    static bool getResponseResult(const Json::Value& reply, int* code = nullptr);

    // Fails every pending request (blocking callers wake up with 0), closes
    // the connection, then closes the handler.
    void Close() override;
    int handle_message(int from_id, int msg, int attach) override;
    int64_t handle_timeout(int id) override;

    // The "Module" member of the framework state dump: one entry per live
    // module, in creation order, with its proxy's dump.
    static void GetModulesState(Json::Value& out);

    // Login requests built from the server information (see BlockLogin).
    int get_login_req_from_svrinfo(Json::Value& request, const Component::ServerInfo& info,
                                   bool userOptional);
    int get_second_login_req(const Json::Value& firstReply, Json::Value& request);

    // Pending requests and confirmed subscriptions, for tests.
    int pendingCount();
    int subscriptionCount();

    struct register_node;
    struct proc_node;
    struct CallList;
    struct Internal;

private:
    typedef Memory::TSharedPtr<MessageNode> NodePtr;

    int block_login(Json::Value& request, Json::Value& reply, int step, int ticks);
    int blockWait(int id, int type, int ticks, Json::Value& reply);
    void proc_message_arrive(CallList& calls);
    void procRPCResponse(CallList& calls, const NodePtr& node);
    void procRPCNotification(CallList& calls, const NodePtr& node);
    void makeCalls(CallList& calls);
    void over_time();
    static void timer_proc(unsigned int);
    static const char* logoutMethod(int loginType);

    Internal* m_internal;
};

} // namespace RPCFramework
} // namespace Zolva
