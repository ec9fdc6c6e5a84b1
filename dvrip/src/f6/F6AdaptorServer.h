// CF6Server: the companion JSON-RPC session of one DVRIP login on this
// program's own JSON-RPC server (an in-process link). It logs in (one step
// or one of the two steps of a challenge login), relays the 0xF6 requests of
// the DVRIP client and hands every reply and notification back to one
// receiver with the client's own request "id".
//
// Owns its pending-request table and its receiver signal. Public operations
// run on the DVRIP service thread; replies arrive on the RPC client's
// threads. Ends with Close(); the reactor then calls handle_close, which
// deletes the object.
#pragma once

#include <cstdint>
#include <map>

#include "infra/infra3/Function.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Signal.h"
#include "rpcframework/client/RPCModule.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}

namespace F6Adaptor {

namespace detail {

// What a relayed message answers.
enum msg_type_t : int32_t {
    msg_call = 0,    // reply to a plain call
    msg_attach = 1,  // attach reply and the subscription's notifications
    msg_detach = 2,  // detach reply
};

// What passing a request on ended: a detach drops the record of the
// subscription it names, known to the caller by that attach's "id".
struct ended_subscription_t {
    bool ended = false;
    uint32_t id = 0;  // the attach's DVRIP client "id"
};

// The DVRIP client's "id" of a request as the pending table records it and
// as every message relayed back carries it: an integral value (a bool
// counts) clamped to 32 bits unsigned. False for any other "id", which
// f6_call refuses.
bool clientIdOf(const Json::Value& id, uint32_t& clientId);

struct sub_node_t {
    uint32_t proc = 0;
    uint32_t SID = 0;
    uint32_t id = 0;    // the DVRIP client's own "id"
    uint32_t type = 0;  // msg_type_t
};

// The requests still waiting for their reply, by RPC request id, and the
// confirmed subscriptions. Own lock; taken inside the adaptor's.
class CSubscibeHelper {
public:
    // {"id", "proc", "SID"} of a request or of a message that came back.
    static Json::Value digest(const Json::Value& message);

    void add(uint32_t requestId, const Json::Value& digest, msg_type_t type);
    // Erases the first attach whose proc or SID (non-zero) the digest names;
    // `clientId` gets its DVRIP id.
    bool removeAttach(const Json::Value& digest, uint32_t& clientId);
    // The node of the digest's "id": its type and DVRIP id. Call and detach
    // nodes leave the table; an attach learns the digest's SID.
    bool take(const Json::Value& digest, msg_type_t& type, uint32_t& clientId);
    // The attach a notification belongs to, by its subscription proc or SID.
    bool findSubscription(uint32_t proc, uint32_t sid, uint32_t& clientId);
    // After an attach's own reply (taken): its record stays only when the
    // reply opened a subscription the RPC client routes notifications to,
    // i.e. `confirmed` and named by a proc or a SID. A record erased here is
    // noted as dropped under its DVRIP id.
    void settleAttach(uint32_t requestId, bool confirmed);
    // Takes one note of a dropped attach of that DVRIP id.
    bool takeDropped(uint32_t clientId);
    size_t size();

private:
    Infra::CMutex m_mutex;
    std::map<uint32_t, sub_node_t> m_nodes;
    // DVRIP id -> attaches dropped with their reply, not yet taken.
    std::map<uint32_t, uint32_t> m_dropped;
};

}  // namespace detail

class CF6Server : public RPCFramework::CRPCModule {
public:
    typedef Infra::TFunction3<void, const Json::Value&, Memory::CPacket*, detail::msg_type_t> Receiver;
    typedef Infra::TSignal3<const Json::Value&, Memory::CPacket*, detail::msg_type_t> ReceiverSignal;

    // Request waits, in ticks of 500 ms (a login step waits at most 5 s).
    enum { loginTicks = 10, callTicks = 120, attachSeconds = 20, detachTicks = 20, logoutTicks = 4 };

    CF6Server();
    ~CF6Server() override;

    // "loginTime" "first" / "second" selects a challenge step, anything else
    // the one-step login. The server's reply is left in `reply`.
    bool login(const Json::Value& request, Json::Value& reply);
    // False before a receiver is attached, without a string "method" or an
    // integral "id", or when the RPC client refuses to send. A detach that
    // goes on names in `ended` the subscription whose record it dropped.
    bool f6_call(Json::Value& request, const Memory::CPacket& data, detail::ended_subscription_t* ended = nullptr);
    // Whether the attach whose reply the receiver is handling (the reply
    // carries `clientId`) left the pending table with it: refused, timed
    // out, or naming no subscription. Each such attach answers true once.
    bool takeDroppedAttach(uint32_t clientId);
    bool attach(const Receiver& receiver);
    bool detach(const Receiver& receiver);
    // Ends the session when one is open (true), else false.
    bool logout(Json::Value& reply);

    uint32_t getSessionId();
    bool isSessionOpen();
    size_t pendingCount();

    int handle_close(NetFramework::CNetHandler* handler) override;

private:
    typedef bool (CF6Server::*RequestFunctor)(Json::Value& request, const Memory::CPacket& data,
                                              detail::ended_subscription_t& ended);

    bool startSession(const Json::Value& request);
    bool loginOneStep(const Json::Value& request, Json::Value& reply);
    bool loginFirst(const Json::Value& request, Json::Value& reply);
    bool loginSecond(const Json::Value& request, Json::Value& reply);
    static Json::Value globalLoginRequest(const Json::Value& request);

    bool callProc(Json::Value& request, const Memory::CPacket& data, detail::ended_subscription_t& ended);
    bool attachProc(Json::Value& request, const Memory::CPacket& data, detail::ended_subscription_t& ended);
    bool detachProc(Json::Value& request, const Memory::CPacket& data, detail::ended_subscription_t& ended);

    void onReply(const Json::Value& message, const Memory::CPacket& binary, uint32_t tag);
    void onNotify(const Json::Value& message, const Memory::CPacket& binary, uint32_t tag);
    void emit(const Json::Value& message, const Memory::CPacket& binary, detail::msg_type_t type);

    ReceiverSignal* m_signal;
    detail::CSubscibeHelper* m_sub_helper;
    uint32_t m_sessionId;
    bool m_sessionOpen;
    RequestFunctor m_functors[3];
    Infra::CMutex m_mutex;
};

}  // namespace F6Adaptor
}  // namespace Zolva
