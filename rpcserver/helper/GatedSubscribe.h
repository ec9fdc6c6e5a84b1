// TGatedSubscribe: a service's subscription to component events (the
// Subscribe library's TSubscribe, held here by value and made once), whose
// notification procedure is one of the service's gate (CallbackGate::bind).
//
// Attach and detach run one at a time under the gate's attach lock, so two
// first subscriptions racing for one component attach it once. Every
// procedure a component accepted is lent (TGatedProc::lend) and holds the
// gate's state until the component gave it back; a component that refuses
// is reported and keeps it. Destruction closes the gate (waiting for calls
// in flight), then detaches whatever is still attached.
//
// Key is Subscribe::default_key, or a key such as a channel or a filter; the
// attach and detach functions are called with the notification procedure,
// preceded by the key when they take one.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include <json/value.h>

#include "infra/component/subscribe/Subscribe.h"
#include "infra/infra3/Mutex.h"
#include "rpcserver/helper/CallbackGate.h"

namespace Zolva {
namespace RPCServer {

template <class Proc, class AttachFn, class ComPtr, class Key = Subscribe::default_key>
class TGatedSubscribe {
public:
    typedef Subscribe::TSubscribe<Proc, AttachFn, ComPtr, Key> Subscription;
    typedef typename Subscription::KeyPredicate KeyPredicate;
    static constexpr bool keyed = !std::is_same_v<Key, Subscribe::default_key>;

    explicit TGatedSubscribe(CallbackGate& gate, const char* what = "subscription")
        : m_state(gate.state()), m_what(what)
    {
        m_state->retain();
        m_subscription.emplace();
    }

    ~TGatedSubscribe()
    {
        m_state->close();
        {
            Infra::CGuard guard(m_state->attachLock());
            m_mode = detaching;
            m_subscription.reset();
        }
        m_notify.reset();
        m_state->release();
    }

    TGatedSubscribe(const TGatedSubscribe&) = delete;
    TGatedSubscribe& operator=(const TGatedSubscribe&) = delete;

    // The procedure components get: one of the gate's, set once before the
    // first attach.
    void setNotifyProc(const TGatedProc<Proc>& proc)
    {
        m_notify.emplace(proc);
        if constexpr (keyed)
            m_subscription->setNotifyProcs(proc.unheld(),
                                           typename Subscription::Invoker(&TGatedSubscribe::invokeKeyed, this));
        else
            m_subscription->setNotifyProcs(proc.unheld(),
                                           typename Subscription::Invoker(&TGatedSubscribe::invoke, this));
    }

    // The attachment id, or -1.
    int32_t attach(const AttachFn& attachFn, const AttachFn& detachFn, const ComPtr& object)
        requires(!keyed)
    {
        return attach(Key(), attachFn, detachFn, object);
    }
    int32_t attach(const Key& key, const AttachFn& attachFn, const AttachFn& detachFn, const ComPtr& object)
    {
        Infra::CGuard guard(m_state->attachLock());
        m_mode = attaching;
        const int32_t id = m_subscription->attach(key, attachFn, detachFn, object);
        m_mode = idle;
        return id;
    }

    int32_t detach(const AttachFn& detachFn)
        requires(!keyed)
    {
        return detach(Key(), detachFn);
    }
    int32_t detach(const Key& key, const AttachFn& detachFn)
    {
        Infra::CGuard guard(m_state->attachLock());
        m_mode = detaching;
        const int32_t id = m_subscription->detach(key, detachFn);
        m_mode = idle;
        return id;
    }

    bool bindProc(int32_t sid, uint32_t proc, int32_t id) { return m_subscription->bindProc(sid, proc, id); }
    bool unbindProc(int32_t sid, uint32_t proc) { return m_subscription->unbindProc(sid, proc); }

    bool getTargets(Json::Value& targets)
        requires(!keyed)
    {
        return m_subscription->getTargets(targets);
    }
    bool getTargets(const Key& key, Json::Value& targets, const KeyPredicate& predicate)
        requires keyed
    {
        return m_subscription->getTargets(key, targets, predicate);
    }

private:
    enum Mode { idle, attaching, detaching };

    // Runs under the attach lock (TSubscribe calls it from attach, detach
    // and its destruction): a component that took the procedure holds the
    // gate's state until it gives it back.
    template <class Call>
    bool call(Call run)
    {
        if (!m_notify || m_mode == idle)
            return run();
        if (m_mode == attaching)
            return m_notify->lend([&](const Proc&) { return run(); });
        return m_notify->takeBack([&](const Proc&) { return run(); }, m_what);
    }
    bool invoke(const AttachFn& fn, const Proc& proc)
    {
        return call([&] { return fn(proc); });
    }
    bool invokeKeyed(const AttachFn& fn, const Key& key, const Proc& proc)
    {
        if constexpr (std::is_invocable_v<const AttachFn&, const Key&, const Proc&>)
            return call([&] { return fn(key, proc); });
        else
            return call([&] { return fn(proc); });
    }

    Detail::CGateState* m_state;
    const char* m_what;
    std::optional<TGatedProc<Proc>> m_notify;
    Mode m_mode = idle;
    std::optional<Subscription> m_subscription;
};

} // namespace RPCServer
} // namespace Zolva
