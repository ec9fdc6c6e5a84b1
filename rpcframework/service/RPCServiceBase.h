// CRPCServiceBase: base of every JSON-RPC service. A service object belongs
// to one session (or, as a child, to an upper service that belongs to one):
// it holds its methods by full name ("configManager.getConfig"), its child
// services by first name segment, and reaches its connection only through
// the forwarders below, which walk up to the session. It never owns the
// session, and it does not delete its children.
//
// Handlers run on the RPC worker threads; notifications may be sent from
// any thread. The maps and the session link have their own locks, none of
// which is held while a handler runs.
#pragma once

#include <string>
#include <type_traits>

#include "infra/component/ServerInfo.h"
#include "infra/memory/Packet.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace RPCFramework {

class CRPCSession;

// What a handler asks the session to do with its response.
enum CallResult {
    CALL_ERROR = 0,        // nothing is sent
    CALL_REPLY = 1,        // send the response
    CALL_NO_REPLY = 2,     // the service answers later through Notify
    CALL_LOGIN_DONE = 3,   // take this service's authority, Init every service, reply
    CALL_REPLY_CLOSE = 4,  // reply, then close the session
    CALL_CLOSE = 5,        // close the session without a reply
};

class CRPCServiceBase {
public:
    // The shape of every handler: (request, request binary part, response,
    // response binary part) -> CallResult.
    typedef int (CRPCServiceBase::*Method)(const Json::Value& request, const Memory::CPacket& requestExt,
                                           Json::Value& response, Memory::CPacket& responseExt);

    struct MethodInfo {
        Method handler = nullptr;
        std::string help;
        std::string signature;
    };

    CRPCServiceBase();
    virtual ~CRPCServiceBase();
    CRPCServiceBase(const CRPCServiceBase&) = delete;
    CRPCServiceBase& operator=(const CRPCServiceBase&) = delete;

    // Answers a request that matches neither a method nor a child: "result"
    // false, last error 0x10070002, CALL_REPLY.
    virtual int OnUnknownMethod(const Json::Value& request, const Memory::CPacket& requestExt,
                                Json::Value& response, Memory::CPacket& responseExt);
    // Called by the session once it holds the login's authority; services
    // register the methods of a logged-in session here.
    virtual int Init(const Json::Value& authority);
    // Ends the service; the base deletes the object. The session must be
    // detached first.
    virtual void Close();

    // 0, or -1 when the name is registered already (the first entry stays).
    int AddMethod(const char* name, Method handler, const char* help = nullptr, const char* signature = nullptr);
    template <class T>
    int AddMethod(const char* name,
                  int (T::*handler)(const Json::Value&, const Memory::CPacket&, Json::Value&, Memory::CPacket&),
                  const char* help = nullptr, const char* signature = nullptr)
    {
        static_assert(std::is_base_of_v<CRPCServiceBase, T>, "handler of a service class");
        return AddMethod(name, static_cast<Method>(handler), help, signature);
    }
    // 0, or -1 when a child of that name exists. The caller sets the child's
    // upper service first.
    int AddSubService(const char* name, CRPCServiceBase* service);
    void SetUpperService(CRPCServiceBase* service);

    Method GetMethod(const char* name);
    std::string GetMethodHelpInfo(const char* name);
    std::string GetMethodSignature(const char* name);
    // The child named by `name` up to its first "."; null when there is none
    // or the name has no ".".
    CRPCServiceBase* GetSubService(const char* name);

    // Runs the request's method: this service's handler, else a child's,
    // else OnUnknownMethod.
    int _Method_Call(const Json::Value& request, const Memory::CPacket& requestExt, Json::Value& response,
                     Memory::CPacket& responseExt);
    // Handler of "listMethod": every registered name in byte order.
    int ListMethods(const Json::Value& request, const Memory::CPacket& requestExt, Json::Value& response,
                    Memory::CPacket& responseExt);

    // Used by the session.
    void AttachSession(CRPCSession* session);
    void DetachSession();
    // Adds (enter) or removes one call in progress; the new count.
    int EnterCall(bool enter);
    int GetCallCount();
    void SetAuthority(const Json::Value& authority);
    int GetAuthority(Json::Value& out);

    // Forwarders to the owning session, through the upper services. Each
    // answers the detached value (-1, an empty class id, nothing) when no
    // session is reached.
    // Completes "error" and "session" and sends the message (code 1), or
    // finishes a deferred login with it (code 3).
    int Notify(Json::Value& message, Memory::CPacket* ext, int code);
    // Sends a message whose JSON text is already written in `first`.
    int SendStream(Json::Value& message, Memory::CPacket* first, Memory::CPacket* second);
    // Closes the session and drops the link to it.
    void CloseSession();
    // The session's next subscription id (513, 514, ...).
    int AllocSID();
    // The session id, allocated on the first call.
    int AllocSessionID();
    int SetTargetClassID(const Component::ClassID& cid);
    Component::ClassID GetTargetClassID();
    int SetClientID(int id);
    int GetClientID();
    // The peer's address text, at most `size` bytes, not terminated when it
    // fills the buffer; "127.0.0.1" for an in-process session.
    void GetPeerAddress(char* buffer, int size);
    void GetSessionDebugInfo(Json::Value& out);
    // True when the session has a network connection (not in process).
    bool IsNetworkSession();

private:
    struct Internal;
    Internal* m_internal;
};

} // namespace RPCFramework
} // namespace Zolva
