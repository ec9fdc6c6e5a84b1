#include "dvrip/src/IAlarm.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentError.h"
#include "infra/infra3/Error.h"

namespace Zolva {
namespace Comm {

int getAlarmInCount()
{
    Component::TComPtr<IAlarm> alarm = Component::getLocalInstance<IAlarm>();
    int count = 0;
    if (!alarm || !alarm->getAlarmInCount(count) || count < 0) {
        return 0;
    }
    return count;
}

bool IAlarm::getAlarmOutCount(int&)
{
    Infra::setLastError(Component::errorNotImplemented);
    return false;
}

bool IAlarm::getExAlarmCaps(Json::Value&)
{
    Infra::setLastError(Component::errorNotImplemented);
    return false;
}

bool IAlarm::getOutState(uint32_t&)
{
    Infra::setLastError(Component::errorNotImplemented);
    return false;
}

int getAlarmOutCount()
{
    Component::TComPtr<IAlarm> alarm = Component::getLocalInstance<IAlarm>();
    int count = 0;
    if (!alarm || !alarm->getAlarmOutCount(count) || count < 0) {
        return 0;
    }
    return count;
}

} // namespace Comm
} // namespace Zolva
