#include "netautoadaptor/NaaClock.h"

#include <atomic>

#include "infra/infra3/Time.h"

namespace Zolva {
namespace NetAutoAdaptor {

namespace {
std::atomic<ClockProc> g_ms{nullptr};
std::atomic<ClockProc> g_us{nullptr};
}  // namespace

uint64_t naaMilliSecond()
{
    ClockProc p = g_ms.load(std::memory_order_acquire);
    return p != nullptr ? p() : Infra::CTime::getCurrentMilliSecond();
}

uint64_t naaMicroSecond()
{
    ClockProc p = g_us.load(std::memory_order_acquire);
    return p != nullptr ? p() : Infra::CTime::getCurrentMicroSecond();
}

void setNaaClock(ClockProc milliSecond, ClockProc microSecond)
{
    g_ms.store(milliSecond, std::memory_order_release);
    g_us.store(microSecond, std::memory_order_release);
}

}  // namespace NetAutoAdaptor
}  // namespace Zolva
