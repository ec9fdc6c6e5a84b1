// TEventSubscription: the clients' subscriptions to the events of a
// service's objects, for interfaces that report one JSON value per event
// to the procedures attached to them (I::EventProc, attached and detached
// through two operations of I). A TGatedSubscribe held by value: one
// attachment per object, shared by every attach of it, made and ended one
// at a time under the gate's attach lock; one subscriber record per
// (SID, proc), counted. The owner's notification procedure must come from
// the same gate (TRpcService::gated).
//
// Every event goes to every subscriber record, whatever object it came
// from, as "method" with either the event as "params" (no "SID") or
// {"SID", "data": the event}.
#pragma once

#include <cstdint>

#include <json/value.h>

#include "infra/component/ComPtr.h"
#include "rpcserver/helper/GatedSubscribe.h"

namespace Zolva {
namespace RPCServer {

enum class EventShape {
    eventAsParams,  // "params": the event
    sidAndData,     // "params": {"SID", "data": the event}
};

template <class I>
class TEventSubscription {
public:
    typedef typename I::EventProc Proc;
    typedef typename I::EventProcFn ProcFn;
    typedef Component::TComPtr<I> Ptr;
    typedef bool (I::*Op)(Proc);

    TEventSubscription(CallbackGate& gate, const char* method, EventShape shape)
        : m_subscription(gate, method), m_method(method), m_shape(shape)
    {
    }

    void setNotifyProc(const TGatedProc<Proc>& proc) { m_subscription.setNotifyProc(proc); }

    // Subscribes the record (proc, id) to `object`'s events: its SID, or -1
    // when the object refused the procedure.
    int32_t attach(const Ptr& object, Op attachOp, Op detachOp, uint32_t proc, int32_t id)
    {
        I* raw = object.get();
        const int32_t sid = m_subscription.attach(ProcFn(attachOp, raw), ProcFn(detachOp, raw), object);
        if (sid != -1)
            m_subscription.bindProc(sid, proc, id);
        return sid;
    }

    // The answer of an attach: "result" true and "params"."SID", or
    // nothing (the handler's "result" false) for -1.
    static void answerAttach(Json::Value& response, int32_t sid)
    {
        if (sid == -1)
            return;
        response["result"] = true;
        response["params"]["SID"] = static_cast<Json::UInt>(sid);
    }

    // Ends one subscription of the record `proc` to `object`: false when
    // the object is not attached or refused to give the procedure back.
    bool detach(const Ptr& object, Op detachOp, uint32_t proc)
    {
        const int32_t sid = m_subscription.detach(ProcFn(detachOp, object.get()));
        if (sid == -1)
            return false;
        m_subscription.unbindProc(sid, proc);
        return true;
    }

    // The messages of one event, one per subscriber record in record order,
    // each with the record's "callback" and "id" when not 0.
    Json::Value messages(const Json::Value& event)
    {
        Json::Value targets;
        if (!m_subscription.getTargets(targets) || !targets.isArray())
            return Json::Value(Json::arrayValue);
        for (Json::Value& target : targets) {
            target["method"] = m_method;
            if (m_shape == EventShape::eventAsParams)
                target["params"] = event;
            else
                target["params"]["data"] = event;
        }
        return targets;
    }

private:
    TGatedSubscribe<Proc, ProcFn, Ptr> m_subscription;
    const char* m_method;
    EventShape m_shape;
};

} // namespace RPCServer
} // namespace Zolva
