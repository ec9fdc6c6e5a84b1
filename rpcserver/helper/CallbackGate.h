// CallbackGate: the door through which a component's calls reach a JSON-RPC
// service. A service never hands a component a procedure bound to itself:
// it binds one through its gate (bind, TRpcService::gated) and gets a
// TGatedProc, which holds a share of the gate's state. A call of such a
// procedure runs the service's member while the gate is open and is
// dropped once the service has closed it; close() waits for the calls
// still running on other threads, so after it no call touches the service.
//
// The gate's state lives on the heap, shared by the gate, by every
// TGatedProc and by every procedure a component holds. A TGatedProc does
// not turn into the bare callable by itself: a component gets it through
// lend() (kept until takeBack() gets it back: subscriptions) or
// lendForAnswer() (kept until its one answer: queries), and either leaves a
// share of the state with the component. So a component that calls after
// the service has gone, or that refused to give the procedure back, meets a
// closed gate and not freed memory; it keeps the small state alive.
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

class CallbackGate;
template <class F>
class TGatedProc;
template <class Proc, class AttachFn, class ComPtr, class Key>
class TGatedSubscribe;

namespace Detail {

class CGateState;

// One procedure of a gate, owned by the gate's state. What components hold
// of it is counted here, under the state's mutex.
class GateProcBase {
public:
    explicit GateProcBase(CGateState* state) : m_state(state) {}
    virtual ~GateProcBase() = default;
    GateProcBase(const GateProcBase&) = delete;
    GateProcBase& operator=(const GateProcBase&) = delete;

    CGateState* state() const { return m_state; }
    // Whether a component still owes an answer through this procedure.
    // Read under the state's mutex: in the match of CGateState::keep.
    bool awaitsAnswer() const { return m_answers > 0; }

protected:
    // One call of the procedure, for its whole length: open() tells whether
    // it may run the service's member. An answer the procedure was lent for
    // gives its share back when the call ends, and that share may be the
    // state's last: nothing of the procedure may be touched once the Call
    // has ended.
    class Call {
    public:
        explicit Call(GateProcBase* proc);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        bool open() const { return m_open; }

    private:
        GateProcBase* m_proc;
        bool m_open;
    };

private:
    friend class CGateState;

    CGateState* m_state;
    int m_lent = 0;     // taken by components and not given back
    int m_answers = 0;  // answers components owe
};

class CGateState {
public:
    CGateState();
    CGateState(const CGateState&) = delete;
    CGateState& operator=(const CGateState&) = delete;

    // Counts one call in; false once the gate is closed.
    bool enter();
    // Counts the call out; when it was an answer `proc` was lent for, the
    // answer's share goes, possibly the last (then the state is deleted).
    void leave(GateProcBase* proc);
    // The share of an answer that came to a closed gate.
    void dropped(GateProcBase* proc);
    // Refuses further calls and waits until those of other threads ended.
    void close();
    bool isOpen();

    void retain();
    // The last release deletes the state with its procedures.
    void release();

    // A component took `proc`: it holds a share until giveBack.
    void lend(GateProcBase* proc);
    // The component gave `proc` back: false when none of it was lent.
    bool giveBack(GateProcBase* proc);
    // A component owes one answer through `proc`, holding a share until it
    // came (leave, dropped) or the component refused the query (unawait).
    void await(GateProcBase* proc);
    void unawait(GateProcBase* proc);

    // One attach or detach of the service's subscriptions at a time.
    Infra::CMutex& attachLock() { return m_attachLock; }

    // The procedure for which `match` holds (run under the state's mutex),
    // or `made` kept as a new one.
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
    // Under m_mutex: true when the share dropped was the last.
    bool dropShare() { return --m_refs == 0; }
    bool settleAnswer(GateProcBase* proc);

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
    typedef typename GateFunction<R, A...>::type Function;

    TGateProc(CGateState* state, Svc* service, Member member)
        : GateProcBase(state), m_service(service), m_member(member)
    {
    }

    R call(A... args)
    {
        const Call scope(this);
        if (!scope.open())
            return R();
        return (m_service->*m_member)(std::forward<A>(args)...);
    }

    Function function() { return Function(&TGateProc::call, this); }
    bool binds(Svc* service, Member member) const { return m_service == service && m_member == member; }

private:
    Svc* m_service;
    Member m_member;
};

// The warning of a component that kept a procedure it was asked to give back.
void reportKeptProcedure(const char* what);

} // namespace Detail

// A procedure of a gate and one share of the gate's state (each copy holds
// its own). The bare callable reaches a component only through lend() or
// lendForAnswer(), which leave a share with the component.
template <class F>
class TGatedProc {
public:
    TGatedProc(const TGatedProc& other) : m_proc(other.m_proc), m_base(other.m_base) { state()->retain(); }
    TGatedProc& operator=(const TGatedProc& other)
    {
        if (this != &other) {
            other.state()->retain();
            state()->release();
            m_proc = other.m_proc;
            m_base = other.m_base;
        }
        return *this;
    }
    ~TGatedProc() { state()->release(); }

    // For a component that keeps the procedure until it gives it back (an
    // attach): `give(proc)` answers whether the component took it.
    template <class Give>
    bool lend(Give&& give) const
    {
        if (!give(m_proc))
            return false;
        state()->lend(m_base);
        return true;
    }

    // Asks the component for a lent procedure back (a detach): `take(proc)`
    // answers whether it gave it back. A refusal is reported as a warning
    // naming `what` and answered false; the component then keeps its share,
    // and its later calls meet the gate (closed once the service has gone).
    template <class Take>
    bool takeBack(Take&& take, const char* what) const
    {
        if (!take(m_proc)) {
            Detail::reportKeptProcedure(what);
            return false;
        }
        state()->giveBack(m_base);
        return true;
    }

    // For a component that answers a query once through the procedure:
    // `give(proc)` answers whether it took the query. The answer may come
    // before give returns, or long after the service has gone.
    template <class Give>
    bool lendForAnswer(Give&& give) const
    {
        state()->await(m_base);
        if (give(m_proc))
            return true;
        state()->unawait(m_base);
        return false;
    }

    // The callable itself, holding nothing: to compare with, or for a
    // holder that ends before the service's gate does (the service's own
    // timer). Never for a component: lend it.
    const F& unheld() const { return m_proc; }

private:
    friend class CallbackGate;

    TGatedProc(const F& proc, Detail::GateProcBase* base) : m_proc(proc), m_base(base) { state()->retain(); }
    Detail::CGateState* state() const { return m_base->state(); }

    F m_proc;
    Detail::GateProcBase* m_base;
};

class CallbackGate {
public:
    CallbackGate();
    // Closes the gate and gives up the service's share of the state.
    ~CallbackGate();
    CallbackGate(const CallbackGate&) = delete;
    CallbackGate& operator=(const CallbackGate&) = delete;

    // The procedure for `member` of `service`. The same member bound twice
    // gives equal callables, so a component can find it again on detach.
    template <class Svc, class R, class... A>
    TGatedProc<typename Detail::GateFunction<R, A...>::type> bind(R (Svc::*member)(A...), Svc* service)
    {
        typedef Detail::TGateProc<Svc, R, A...> Proc;
        Proc* proc = m_state->keep<Proc>([&](const Proc& p) { return p.binds(service, member); },
                                         std::make_unique<Proc>(m_state, service, member));
        return TGatedProc<typename Proc::Function>(proc->function(), proc);
    }

    // A procedure of the service's own kind P (a GateProcBase whose calls
    // each run inside a GateProcBase::Call, made from the state and `args`, with a function()
    // of type P::Function): one for which `match` holds, else a new one.
    template <class P, class Match, class... Args>
    TGatedProc<typename P::Function> bindOwn(Match match, Args&&... args)
    {
        P* proc = m_state->keep<P>(match, std::make_unique<P>(m_state, std::forward<Args>(args)...));
        return TGatedProc<typename P::Function>(proc->function(), proc);
    }

    // Idempotent; see the top of this file.
    void close();
    bool isOpen();

private:
    template <class Proc, class AttachFn, class ComPtr, class Key>
    friend class TGatedSubscribe;

    Detail::CGateState* state() const { return m_state; }

    Detail::CGateState* m_state;
};

} // namespace RPCServer
} // namespace Zolva
