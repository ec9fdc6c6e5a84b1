// TRpcService<Svc, I, B>: the shape of a JSON-RPC service over one device
// interface I. The service gives one constant method table; the template
// registers it in Init, and for every call sets "result" false, selects the
// instance the row names, hands the handler a counted copy of it and
// answers the reply (return code 1). It owns the session's instance
// (session-bound) or the client's objects (object-bound), and the gate
// through which components call back (CallbackGate.h); Close() shuts the
// gate before the service goes, so no component call runs into a service
// being destroyed.
//
// Adding a service (the extension point):
//
//   class CFooService : public RPCServer::TRpcService<CFooService, IFoo, RPCServer::Binding::object> {
//   public:
//       CFooService();                         // : TRpcService(kFooMethods)
//       void getBar(Call& c);                  // one public handler per row
//   };
//   // in the .cpp, in "listMethod" order:
//   const CFooService::Row kFooMethods[] = {
//       {"foo.factory.instance", Select::none, &CFooService::stdFactoryInstance},
//       {"foo.destroy", Select::object, &CFooService::stdDestroy},
//       {"foo.getBar", Select::object, &CFooService::getBar},
//       {"foo.secBar", Select::object, &CFooService::getBar, true},  // "params" encrypted
//       {"foo.listMethod", Select::none, &CFooService::stdListMethod},
//   };
//   // and in the start-up table: {"group", "foo", &createService<CFooService>}.
//
// A handler reads its parameters with getParam, answers 0x10070003 through
// invalidParam(), calls c.object, writes "result" and "params"; it never
// writes "error", "id" or "session". A selection that fails has answered
// before the handler runs. Component events: bind a member with gated() and
// keep the subscriptions in a TGatedSubscribe (GatedSubscribe.h) where the
// Subscribe library keeps the subscribers, or in a TGatedAttachments
// (GatedAttachments.h) where the service keeps subscriber records of its
// own; a one-off binding or a query hands the procedure over with its
// lend() or lendForAnswer(). A service that needs another selection adds
// it to Select and select() here.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include <json/value.h>

#include "infra/component/ChannelComponent.h"
#include "infra/component/ComPtr.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Mutex.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/common/RPCEncrypt.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcframework/service/RPCServiceBase.h"
#include "rpcserver/helper/CallbackGate.h"
#include "rpcserver/helper/ObjectContainer.h"
#include "rpcserver/helper/RequestHelper.h"
#include "rpcserver/helper/ServiceConventions.h"

namespace Zolva {
namespace RPCServer {

// Where a service's instances come from.
enum class Binding {
    session,  // one instance per session, taken in Init and by "factory.instance"
    target,   // as session, the instance that the session's target class makes
    object,   // the client's objects, made by "factory.instance"/"factory.create"
    perCall,  // an instance made for each call by the handler
};

// How a row finds its instance before the handler runs. Failures answer
// 0x10070001 ("Invalid Request!": the request does not address us) or
// 0x10070003 ("Request invalid param!": no such object).
enum class Select {
    none,             // no object test, no instance
    own,              // the session's instance; "object" absent, 0 or its id
    object,           // a non-zero "object" (else 0x10070001) held by us (else 0x10070003)
    objectOrAbsent,   // as object, but an absent "object" passes the first test
    objectOrChannel,  // as objectOrAbsent; ".params.channel" >= 0 takes that channel's
                      // instance of the session's target class for this call instead
    thisOrObject,     // ".params.this", else "object", held by us; else 0x10070003 only
    noObject,         // the session's instance, for a request without any "object"
    channelOrObject,  // ".params.channel" >= 0: that channel's instance, for this call;
                      // else a non-zero "object" (else 0x10070001) held by us
};

// Answers of a failed test: the thread's last error.
void invalidRequest();  // 0x10070001
void invalidParam();    // 0x10070003

// A string parameter that must be given: false, with 0x10070003, when it
// is missing, empty or not a string.
bool requiredString(const Json::Value& request, const char* path, std::string& value);
// A JSON parameter that must be given: false, with 0x10070003, when it is
// missing, null, an empty array or an empty object.
bool requiredValue(const Json::Value& request, const char* path, Json::Value& value);
// A JSON object with members: false, with 0x10070003, for anything else.
bool requiredObject(const Json::Value& request, const char* path, Json::Value& value);
// A JSON array with elements: false, with 0x10070003, for anything else.
bool requiredArray(const Json::Value& request, const char* path, Json::Value& value);

// What a handler works on.
template <class I>
struct TRpcCall {
    const Json::Value& request;
    const Memory::CPacket& requestData;
    Json::Value& response;
    Memory::CPacket& responseData;
    // The selected instance, a counted copy: it stays valid while another
    // call destroys the object or replaces the session's instance.
    Component::TComPtr<I> object;
    // The id that selected it; 0 for the session's or a channel's instance.
    uint32_t objectId = 0;

    // response["params"][key], made null: the member an operation fills.
    Json::Value& out(const char* key)
    {
        Json::Value& v = response["params"][key];
        v = Json::Value();
        return v;
    }
    void result(bool ok) { response["result"] = ok; }
};

namespace Detail {
template <class I>
concept ChannelFactory = requires(typename I::IFactory& f, int channel) { f.create(channel); };
}

template <class Svc, class I, Binding B>
class TRpcService : public RPCFramework::CRPCServiceBase {
public:
    typedef TRpcCall<I> Call;
    typedef Component::TComPtr<I> Ptr;
    typedef void (Svc::*Handler)(Call&);
    struct Row {
        const char* name;
        Select select;
        Handler handler;
        bool secure = false;  // "params" come as {"salt", "cipher", "content"}
    };

    template <size_t N>
    explicit TRpcService(const Row (&table)[N]) : m_table(table), m_count(N)
    {
    }

    // Binds the session's instance (session-bound) and registers the table.
    int Init(const Json::Value&) override
    {
        if constexpr (kSessionBound)
            setBound(self()->bindInstance());
        for (size_t i = 0; i < m_count; ++i)
            AddMethod(m_table[i].name, &TRpcService::dispatch);
        return 0;
    }

    void Close() override
    {
        m_gate.close();
        CRPCServiceBase::Close();
    }

    // The session's instance; a service with another lookup hides this
    // with a public one of its own.
    Ptr bindInstance()
    {
        if constexpr (B == Binding::target)
            return lookupTarget();
        else
            return lookupSessionComponent<I>(*this);
    }

    // Standard handlers.
    // "factory.instance": session-bound, a fresh instance replaces the
    // session's; object-bound, the instance of ".params.channel" joins the
    // client's objects. "result": its id, 0 when none came.
    void stdFactoryInstance(Call& c)
    {
        c.response["result"] = 0u;
        if constexpr (kSessionBound) {
            const Ptr p = self()->bindInstance();
            setBound(p);
            if (p)
                c.response["result"] = objectIdOf(p);
        } else {
            const int channel = getParam<int>(c.request, ".params.channel", -1);
            if (channel < 0) {
                invalidParam();
                return;
            }
            answerObject(c, channelInstance(channel));
        }
    }

    // "factory.instance" of an object-bound service whose objects are the
    // channels' instances of the session's target class.
    void stdTargetInstance(Call& c)
    {
        c.response["result"] = 0u;
        const int channel = getParam<int>(c.request, ".params.channel", -1);
        if (channel < 0) {
            invalidParam();
            return;
        }
        answerObject(c, lookupTarget(channel));
    }

    // "destroy": the session's instance stays; an object leaves the client's.
    void stdDestroy(Call& c)
    {
        if constexpr (kSessionBound)
            c.result(true);
        else
            c.result(m_objects.remove(c.objectId));
    }

    void stdGetCollect(Call& c) { answerFactoryCollect<I>(c.response); }

    void stdListMethod(Call& c) { answerListMethod(m_table, m_count, c.response); }

    // Rows that make one call without arguments and answer its bool.
    template <bool (I::*Op)()>
    void stdCall(Call& c)
    {
        c.result((c.object.get()->*Op)());
    }
    // Rows whose operation fills "params".<Key> (made null first) and
    // answers its bool.
    template <bool (I::*Op)(Json::Value&), const char* Key>
    void stdFill(Call& c)
    {
        Json::Value& out = c.out(Key);
        c.result((c.object.get()->*Op)(out));
    }

protected:
    // A new object joins the client's: "result" its id (0 for none).
    void answerObject(Call& c, const Ptr& p)
    {
        c.response["result"] = 0u;
        if (p)
            c.response["result"] = m_objects.add(p);
    }

    // The instance of a channel, made for the client's session.
    Ptr channelInstance(int channel)
    {
        return Component::getComponentInstance<I>(channel, Component::ComSelChannelInfo(-1, nullptr, GetClientID()));
    }

    Ptr bound()
    {
        Infra::CGuard guard(m_boundLock);
        return m_bound;
    }

    // The instance of the session's target class made from `keys`, for one call.
    template <class... Keys>
    Ptr lookupTarget(const Keys&... keys)
    {
        return lookupTargetComponent<I>(*this, keys...);
    }

    // A member as a procedure for components, holding the gate's state;
    // see CallbackGate.h.
    template <class R, class... A>
    TGatedProc<typename Detail::GateFunction<R, A...>::type> gated(R (Svc::*member)(A...))
    {
        return m_gate.bind(member, self());
    }
    CallbackGate& gate() { return m_gate; }
    // A new subscription id ("SID") of the session; none when the service
    // has no session to deliver to.
    std::optional<uint32_t> newSid()
    {
        const int sid = AllocSID();
        return sid > 0 ? std::optional<uint32_t>(static_cast<uint32_t>(sid)) : std::nullopt;
    }
    // The client's objects (object-bound).
    TObjectContainer<I>& objects() { return m_objects; }

private:
    static constexpr bool kSessionBound = B == Binding::session || B == Binding::target;

    Svc* self() { return static_cast<Svc*>(this); }

    void setBound(const Ptr& p)
    {
        Ptr old;  // released after the lock is left
        Infra::CGuard guard(m_boundLock);
        old = m_bound;
        m_bound = p;
    }

    const Row* findRow(const Json::Value& request) const
    {
        const Json::Value& method = Utils::jsonMember(request, "method");
        if (!method.isString())
            return nullptr;
        const std::string name = method.asString();
        for (size_t i = 0; i < m_count; ++i)
            if (name == m_table[i].name)
                return &m_table[i];
        return nullptr;
    }

    int dispatch(const Json::Value& request, const Memory::CPacket& requestData, Json::Value& response,
                 Memory::CPacket& responseData)
    {
        response["result"] = false;
        const Row* row = findRow(request);
        if (row != nullptr && row->secure) {
            const CRPCEncrypt::SecureProc plain(&TRpcService::plainCall, this);
            // On failure it has answered "result" false with 0x10070004.
            CRPCEncrypt::instance()->secureCall(plain, request, requestData, response, responseData);
        } else {
            plainCall(request, requestData, response, responseData);
        }
        return RPCFramework::CALL_REPLY;
    }

    // Runs the row of the (decrypted) request.
    int plainCall(const Json::Value& request, const Memory::CPacket& requestData, Json::Value& response,
                  Memory::CPacket& responseData)
    {
        response["result"] = false;
        const Row* row = findRow(request);
        if (row == nullptr) {
            Infra::setLastError(RPCFramework::RPC_ERROR_METHOD_NOT_FOUND);
            return RPCFramework::CALL_REPLY;
        }
        Call c{request, requestData, response, responseData, Ptr(), 0};
        if (select(row->select, c))
            (self()->*(row->handler))(c);
        return RPCFramework::CALL_REPLY;
    }

    bool take(Call& c, uint32_t id)
    {
        c.object = m_objects.find(id);
        c.objectId = c.object ? id : 0;
        return static_cast<bool>(c.object);
    }

    static uint32_t requestObject(const Json::Value& request) { return getParam<unsigned int>(request, ".object", 0u); }

    bool select(Select how, Call& c)
    {
        const Json::Value& request = c.request;
        switch (how) {
        case Select::none:
            return true;
        case Select::own:
        case Select::noObject: {
            const Ptr p = bound();
            const bool addressed = how == Select::own ? checkRequestObject(request, objectIdOf(p))
                                                      : hasNoObjectMember(request);
            if (!p || !addressed)
                return refuse();
            c.object = p;
            return true;
        }
        case Select::object:
            if (!hasRequestObject(request))
                return refuse();
            return take(c, requestObject(request)) || missing();
        case Select::objectOrAbsent:
        case Select::objectOrChannel: {
            if (!hasRequestObject(request) && !hasNoObjectMember(request))
                return refuse();
            take(c, requestObject(request));
            if (how == Select::objectOrChannel) {
                const int channel = getParam<int>(request, ".params.channel", -1);
                if constexpr (Detail::ChannelFactory<I>) {
                    if (channel >= 0) {
                        c.object = lookupTarget(channel);
                        c.objectId = 0;
                    }
                }
            }
            return c.object || missing();
        }
        case Select::channelOrObject: {
            const int channel = getParam<int>(request, ".params.channel", -1);
            if (channel < 0 && !hasRequestObject(request))
                return refuse();
            if constexpr (Detail::ChannelFactory<I>) {
                if (channel >= 0) {
                    c.object = channelInstance(channel);
                    return c.object || missing();
                }
            }
            return take(c, requestObject(request)) || missing();
        }
        case Select::thisOrObject: {
            const uint32_t thisId = getParam<unsigned int>(request, ".params.this", 0u);
            if (thisId != 0 && take(c, thisId))
                return true;
            const uint32_t id = requestObject(request);
            return (id != 0 && take(c, id)) || missing();
        }
        }
        return missing();
    }

    static bool refuse()
    {
        invalidRequest();
        return false;
    }
    static bool missing()
    {
        invalidParam();
        return false;
    }

    const Row* m_table;
    size_t m_count;
    Infra::CMutex m_boundLock;  // m_bound, which "factory.instance" replaces
    Ptr m_bound;
    TObjectContainer<I> m_objects;
    CallbackGate m_gate;
};

} // namespace RPCServer
} // namespace Zolva
