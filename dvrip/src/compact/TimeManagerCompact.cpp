#include "dvrip/src/compact/TimeManagerCompact.h"

#include <atomic>

#include "dvrip/src/core/DvripLog.h"
#include "infra/component/Component.h"
#include "infra/infra3/Thread.h"
#include "infra/infra3/Time.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace DVRIP {

namespace {

void realSleep(unsigned int milliseconds)
{
    Infra::CThread::sleep(milliseconds);
}

std::atomic<CTimeManagerCompact::Sleep> g_sleep{&realSleep};

}  // namespace

Infra::CVersion CTimeManagerCompact::getVersion()
{
    return Infra::CVersion("TimeManagerCompact", 1, 0, 0, "$Rev: 23572 $", "Jul 19 2017");
}

void CTimeManagerCompact::setSleep(Sleep sleep)
{
    g_sleep = sleep != nullptr ? sleep : &realSleep;
}

bool CTimeManagerCompact::setSystemTime(const Infra::CTime& time)
{
    if (time.year < 2000 || time.year > 2037) {
        DVRIP_ERROR("%s:%d, time is valid!\n", __FILE__, __LINE__);
        return false;
    }
    Component::TComPtr<Component::IClient> client = Component::getComponentInstance<Component::IClient>(
        Component::Detail::getCurrentClientId(), Component::localClassId, Component::emptyServerInfo);
    if (!client) {
        DVRIP_ERROR("%s:%d, can't find IClientPtr!\n", __FILE__, __LINE__);
        return false;
    }
    // The requested second starts now.
    g_sleep.load()(static_cast<unsigned int>(1000 - Infra::CTime::getCurrentMilliSecond() % 1000));
    return client->setCurrentTime(time + 1, 0);
}

bool CTimeManagerCompact::acceptTimeRequest(int32_t)
{
    return true;
}

void initTimeManagerCompactFactory()
{
    using namespace Zolva2ProtocolCompact;
    initCompactFactory<TStaticCompactFactory<ITimeManagerCompact, CTimeManagerCompact>>();
}

}  // namespace DVRIP
}  // namespace Zolva
