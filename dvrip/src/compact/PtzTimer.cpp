#include "dvrip/src/compact/PtzTimer.h"

#include <atomic>

namespace Zolva {
namespace DVRIP {

namespace {

class CRealPtzTimer : public IPtzTimer {
public:
    explicit CRealPtzTimer(const char* name) : m_timer(name) {}

    bool start(const Infra::CTimer::Proc& proc, unsigned int delay, unsigned int period, unsigned int parameter,
               unsigned int timeout) override
    {
        return m_timer.start(proc, delay, period, parameter, timeout);
    }
    bool stop() override { return m_timer.stop(); }
    bool stopAndWait() override { return m_timer.stopAndWait(); }

private:
    Infra::CTimer m_timer;
};

std::atomic<PtzTimerMaker> g_maker{nullptr};

}  // namespace

std::unique_ptr<IPtzTimer> makeRealPtzTimer(const char* name)
{
    return std::make_unique<CRealPtzTimer>(name);
}

void setPtzTimerMaker(PtzTimerMaker maker)
{
    g_maker = maker;
}

std::unique_ptr<IPtzTimer> makePtzTimer(const char* name)
{
    PtzTimerMaker maker = g_maker;
    return maker != nullptr ? maker(name) : makeRealPtzTimer(name);
}

}  // namespace DVRIP
}  // namespace Zolva
