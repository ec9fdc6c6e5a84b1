#include "infra/infra3/Ticks.h"

#include <atomic>
#include <ctime>

namespace Zolva {
namespace Infra {

namespace {

uint64_t monotonicMicro()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint64_t tickBase()
{
    static const uint64_t base = monotonicMicro();
    return base;
}

// The base is fixed during static initialisation, before threads start.
[[maybe_unused]] const uint64_t g_tickBaseInit = tickBase();

std::atomic<uint64_t> g_lastMilli{0};

} // namespace

uint64_t getCurrentMicroSecond()
{
    const uint64_t base = tickBase();
    const uint64_t now = monotonicMicro();
    return now >= base ? now - base : 0;
}

uint64_t getCurrentMilliSecond()
{
    const uint64_t now = getCurrentMicroSecond() / 1000u;
    // Whichever caller publishes the larger value wins, so concurrent callers
    // never push the shared value back.
    uint64_t last = g_lastMilli.load(std::memory_order_relaxed);
    while (now > last && !g_lastMilli.compare_exchange_weak(last, now, std::memory_order_relaxed)) {
    }
    return now > last ? now : last;
}

} // namespace Infra
} // namespace Zolva
