#include "infra/infra3/Signal.h"

#include "infra/infra3/Thread.h"
#include "infra/infra3/Ticks.h"

namespace Zolva {
namespace Infra {
namespace Detail {

namespace {

// The signal calls the current thread is inside, innermost last. Nesting
// deeper than the table is not recorded; such a thread could then wait for
// its own call in a detach, which no real call chain comes near.
struct CallStack {
    static constexpr unsigned kDepth = 64;
    struct Entry {
        const void* signal;
        uint32_t slotId;
    } entries[kDepth];
    unsigned depth = 0;
};

thread_local CallStack t_calls;

} // namespace

void signalCallEnter(const void* signal, uint32_t slotId)
{
    if (t_calls.depth < CallStack::kDepth)
        t_calls.entries[t_calls.depth] = {signal, slotId};
    ++t_calls.depth;
}

void signalCallLeave()
{
    if (t_calls.depth > 0)
        --t_calls.depth;
}

unsigned signalOwnCalls(const void* signal, uint32_t slotId)
{
    unsigned own = 0;
    const unsigned n = t_calls.depth < CallStack::kDepth ? t_calls.depth : CallStack::kDepth;
    for (unsigned i = 0; i < n; ++i)
        if (t_calls.entries[i].signal == signal && t_calls.entries[i].slotId == slotId)
            ++own;
    return own;
}

int signalThreadId()
{
    return CThread::getCurrentThreadID();
}

uint64_t signalClockMicro()
{
    return getCurrentMicroSecond();
}

void signalSleepMs(int ms)
{
    CThread::sleep(ms);
}

} // namespace Detail
} // namespace Infra
} // namespace Zolva
