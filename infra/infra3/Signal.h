// TSignal1/2/3/5: fixed-capacity lists of procedures (TFunctionN<void, ...>)
// called in slot order when the signal is emitted. Attach and detach are
// safe against concurrent emission; a detach with wait set returns only
// after a running call of that procedure has finished (except the caller's
// own call, when a procedure detaches itself). Each call is timed.
// The owner destroys a signal only when no thread emits or attaches.
#pragma once

#include <cstdint>

#include "infra/infra3/Function.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace Infra {

struct SignalBase {
    enum {
        attachFirstFree = 0,
        attachTail = 1,
        attachHead = 2,
    };
    enum {
        errorNoSlot = -3,
        errorAttached = -2,
        errorNotAttached = -1,
        errorEmpty = -4,
        errorInvalid = -5,
    };
};

namespace Detail {

// Bookkeeping of the calls the current thread is inside, so that a detach
// made from within a procedure does not wait for its own call.
void signalCallEnter(const void* signal, uint32_t slotId);
void signalCallLeave();
unsigned signalOwnCalls(const void* signal, uint32_t slotId);
int signalThreadId();
uint64_t signalClockMicro();
void signalSleepMs(int ms);

template <class Proc>
class TSignalImpl : public SignalBase {
public:
    explicit TSignalImpl(int capacity)
        : m_capacity(capacity > 0 ? capacity : 0), m_slots(new Slot[m_capacity > 0 ? m_capacity : 1])
    {
    }
    ~TSignalImpl() { delete[] m_slots; }
    TSignalImpl(const TSignalImpl&) = delete;
    TSignalImpl& operator=(const TSignalImpl&) = delete;

    // New count, or errorEmpty, errorInvalid, errorAttached, errorNoSlot.
    int attach(const Proc& proc, int position = attachFirstFree)
    {
        if (proc.empty())
            return errorEmpty;
        if (proc.isInvalid())
            return errorInvalid;
        if (isAttached(proc))
            return errorAttached;

        CGuard guard(m_mutex);
        int target = -1;
        if (position == attachFirstFree) {
            target = firstFree();
        } else if (position == attachTail) {
            int i = lastFree();
            if (i >= 0) {
                for (int j = i; j < m_capacity - 1; ++j)
                    m_slots[j] = m_slots[j + 1];
                target = m_capacity - 1;
            }
        } else if (position == attachHead) {
            int i = firstFree();
            if (i >= 0) {
                for (int j = i; j >= 1; --j)
                    m_slots[j] = m_slots[j - 1];
                target = 0;
            }
        }
        if (target < 0)
            return errorNoSlot;
        // Busy counts travel with their slot's id, so the moved slots keep
        // theirs and the new slot starts idle.
        Slot& s = m_slots[target];
        s.proc = proc;
        s.state = 1;
        s.busy = 0;
        s.cost = 0;
        s.emission = 0;
        s.id = ++m_nextId == 0 ? ++m_nextId : m_nextId;
        return ++m_count;
    }

    // Remaining count, or errorEmpty, errorNotAttached. The invalid marker
    // detaches every procedure it matches.
    int detach(const Proc& proc, bool wait = false)
    {
        if (proc.empty())
            return errorEmpty;
        CGuard guard(m_mutex);
        int freed = 0;
        for (;;) {
            int i = findAttached(proc);
            if (i < 0)
                break;
            if (wait) {
                const uint32_t id = m_slots[i].id;
                const unsigned own = signalOwnCalls(this, id);
                while (i >= 0 && m_slots[i].busy > own) {
                    m_mutex.leave();
                    signalSleepMs(10);
                    m_mutex.enter();
                    i = findId(id); // attach at head or tail may have moved it
                }
                if (i < 0 || m_slots[i].state != 1)
                    continue; // detached by another caller meanwhile
            }
            m_slots[i].state = 0;
            --m_count;
            ++freed;
            if (!proc.isInvalid())
                return m_count;
        }
        return freed > 0 ? m_count : errorNotAttached;
    }

    bool isAttached(const Proc& proc)
    {
        CGuard guard(m_mutex);
        return !proc.empty() && findAttached(proc) >= 0;
    }

    int count()
    {
        CGuard guard(m_mutex);
        return m_count;
    }

    // Duration of the last call of an attached procedure in microseconds;
    // -1 when it is not attached.
    int64_t cost(const Proc& proc)
    {
        CGuard guard(m_mutex);
        int i = findAttached(proc);
        return i < 0 ? -1 : static_cast<int64_t>(m_slots[i].cost);
    }

protected:
    template <class... Args>
    void emit(Args&&... args)
    {
        CGuard guard(m_mutex);
        m_emittingThread = signalThreadId();
        const uint32_t serial = ++m_emitSerial;
        for (int i = 0; i < m_capacity; ++i) {
            // A slot moved by a head attach during a call comes round again;
            // it was already called in this emission.
            if (m_slots[i].state != 1 || m_slots[i].emission == serial)
                continue;
            m_slots[i].emission = serial;
            const Proc proc = m_slots[i].proc;
            const uint32_t id = m_slots[i].id;
            ++m_slots[i].busy;
            m_mutex.leave();

            signalCallEnter(this, id);
            const uint64_t start = signalClockMicro();
            proc(args...);
            const uint64_t end = signalClockMicro();
            signalCallLeave();

            m_mutex.enter();
            int at = m_slots[i].id == id ? i : findId(id);
            if (at >= 0) {
                --m_slots[at].busy;
                m_slots[at].cost = end >= start ? static_cast<uint32_t>(end - start) : 1;
            }
        }
    }

private:
    struct Slot {
        Proc proc;
        int32_t state = 0;
        uint32_t busy = 0; // threads inside this slot's call
        uint32_t cost = 0;
        uint32_t id = 0;   // identifies the attachment while slots move
        uint32_t emission = 0; // the latest emission that called it
    };

    int firstFree() const
    {
        for (int i = 0; i < m_capacity; ++i)
            if (m_slots[i].state == 0)
                return i;
        return -1;
    }
    int lastFree() const
    {
        for (int i = m_capacity - 1; i >= 0; --i)
            if (m_slots[i].state == 0)
                return i;
        return -1;
    }
    int findAttached(const Proc& proc) const
    {
        for (int i = 0; i < m_capacity; ++i)
            if (m_slots[i].state == 1 && m_slots[i].proc == proc)
                return i;
        return -1;
    }
    int findId(uint32_t id) const
    {
        for (int i = 0; i < m_capacity; ++i)
            if (m_slots[i].id == id)
                return i;
        return -1;
    }

    int32_t m_capacity;
    int32_t m_count = 0;
    Slot* m_slots;
    CMutex m_mutex;
    int32_t m_emittingThread = -1;
    uint32_t m_nextId = 0;
    uint32_t m_emitSerial = 0;
};

} // namespace Detail

template <class A1>
class TSignal1 : public Detail::TSignalImpl<TFunction1<void, A1>> {
public:
    using Proc = TFunction1<void, A1>;
    explicit TSignal1(int capacity) : Detail::TSignalImpl<Proc>(capacity) {}
    void operator()(A1 a1) { this->emit(a1); }
};

template <class A1, class A2>
class TSignal2 : public Detail::TSignalImpl<TFunction2<void, A1, A2>> {
public:
    using Proc = TFunction2<void, A1, A2>;
    explicit TSignal2(int capacity) : Detail::TSignalImpl<Proc>(capacity) {}
    void operator()(A1 a1, A2 a2) { this->emit(a1, a2); }
};

template <class A1, class A2, class A3>
class TSignal3 : public Detail::TSignalImpl<TFunction3<void, A1, A2, A3>> {
public:
    using Proc = TFunction3<void, A1, A2, A3>;
    explicit TSignal3(int capacity) : Detail::TSignalImpl<Proc>(capacity) {}
    void operator()(A1 a1, A2 a2, A3 a3) { this->emit(a1, a2, a3); }
};

template <class A1, class A2, class A3, class A4, class A5>
class TSignal5 : public Detail::TSignalImpl<TFunction5<void, A1, A2, A3, A4, A5>> {
public:
    using Proc = TFunction5<void, A1, A2, A3, A4, A5>;
    explicit TSignal5(int capacity) : Detail::TSignalImpl<Proc>(capacity) {}
    void operator()(A1 a1, A2 a2, A3 a3, A4 a4, A5 a5) { this->emit(a1, a2, a3, a4, a5); }
};

} // namespace Infra
} // namespace Zolva
