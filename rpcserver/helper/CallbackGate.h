// CallbackGate: the door through which a component's calls reach a JSON-RPC
// service. A service never hands a component a procedure bound to itself:
// it hands one bound through its gate (bind). Such a call runs the service's
// member while the gate is open and is dropped once the service has closed
// it; close() waits for the calls still running on other threads, so after
// it no call touches the service.
//
// The gate's state lives on the heap, shared by the gate and by every hold
// (a procedure a component accepted and has not given back, see
// GatedSubscribe.h): a component that calls after the service has gone
// meets a closed gate, not freed memory. A component must not start a call
// after its detach returned (the device's signals wait in detach); a
// component that never gave the procedure back keeps the small state alive.
//
// Thread-safe; calls may come from any thread. A call running on the thread
// that closes the gate is not waited for (it would wait for itself).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "infra/infra3/Function.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace RPCServer {

namespace Detail {

class GateProcBase {
public:
    virtual ~GateProcBase() = default;
};

class CGateState {
public:
    CGateState();
    CGateState(const CGateState&) = delete;
    CGateState& operator=(const CGateState&) = delete;

    // Counts one call in; false once the gate is closed.
    bool enter();
    void leave();
    // Refuses further calls and waits until those of other threads ended.
    void close();
    bool isOpen();

    void retain();
    // The last release deletes the state with its procedures.
    void release();

    // One attach or detach of the service's subscriptions at a time.
    Infra::CMutex& attachLock() { return m_attachLock; }

    // The procedure equal to `match`, or `made` kept as a new one.
    template <class P, class Match>
    P* keep(Match match, std::unique_ptr<P> made)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const std::unique_ptr<GateProcBase>& p : m_procs) {
            P* same = dynamic_cast<P*>(p.get());
            if (same != nullptr && match(*same))
                return same;
        }
        P* raw = made.get();
        m_procs.push_back(std::move(made));
        return raw;
    }

private:
    ~CGateState();

    std::mutex m_mutex;
    std::condition_variable m_idle;
    bool m_open = true;
    // Calls in flight per thread.
    std::vector<std::pair<std::thread::id, int>> m_calls;
    int m_inFlight = 0;
    int m_refs = 1;
    std::vector<std::unique_ptr<GateProcBase>> m_procs;
    Infra::CMutex m_attachLock;
};

// The callable type of a procedure R(A...).
template <class R, class... A>
struct GateFunction;
template <class R>
struct GateFunction<R> {
    typedef Infra::TFunction0<R> type;
};
template <class R, class A1>
struct GateFunction<R, A1> {
    typedef Infra::TFunction1<R, A1> type;
};
template <class R, class A1, class A2>
struct GateFunction<R, A1, A2> {
    typedef Infra::TFunction2<R, A1, A2> type;
};
template <class R, class A1, class A2, class A3>
struct GateFunction<R, A1, A2, A3> {
    typedef Infra::TFunction3<R, A1, A2, A3> type;
};
template <class R, class A1, class A2, class A3, class A4>
struct GateFunction<R, A1, A2, A3, A4> {
    typedef Infra::TFunction4<R, A1, A2, A3, A4> type;
};
template <class R, class A1, class A2, class A3, class A4, class A5>
struct GateFunction<R, A1, A2, A3, A4, A5> {
    typedef Infra::TFunction5<R, A1, A2, A3, A4, A5> type;
};

// One member of one service behind the gate. A dropped call answers R().
template <class Svc, class R, class... A>
class TGateProc : public GateProcBase {
public:
    typedef R (Svc::*Member)(A...);

    TGateProc(CGateState* state, Svc* service, Member member) : m_state(state), m_service(service), m_member(member)
    {
    }

    R call(A... args)
    {
        if (!m_state->enter())
            return R();
        struct Leave {
            CGateState* state;
            ~Leave() { state->leave(); }
        } leave{m_state};
        return (m_service->*m_member)(std::forward<A>(args)...);
    }

    bool binds(Svc* service, Member member) const { return m_service == service && m_member == member; }

private:
    CGateState* m_state;  // owns this procedure
    Svc* m_service;
    Member m_member;
};

} // namespace Detail

class CallbackGate {
public:
    CallbackGate();
    // Closes the gate and gives up the service's share of the state.
    ~CallbackGate();
    CallbackGate(const CallbackGate&) = delete;
    CallbackGate& operator=(const CallbackGate&) = delete;

    // The procedure a component gets for `member` of `service`. The same
    // member bound twice gives equal callables, so a component can find it
    // again on detach.
    template <class Svc, class R, class... A>
    typename Detail::GateFunction<R, A...>::type bind(R (Svc::*member)(A...), Svc* service)
    {
        typedef Detail::TGateProc<Svc, R, A...> Proc;
        Proc* proc = m_state->keep<Proc>([&](const Proc& p) { return p.binds(service, member); },
                                         std::make_unique<Proc>(m_state, service, member));
        return typename Detail::GateFunction<R, A...>::type(&Proc::call, proc);
    }

    // Idempotent; see the top of this file.
    void close();
    bool isOpen();

    Detail::CGateState* state() const { return m_state; }

private:
    Detail::CGateState* m_state;
};

} // namespace RPCServer
} // namespace Zolva
