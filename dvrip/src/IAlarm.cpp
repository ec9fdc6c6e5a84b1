#include "dvrip/src/IAlarm.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace Comm {

int getAlarmInCount()
{
    Component::TComPtr<IAlarm> alarm =
        Component::getComponentInstance<IAlarm>(Component::localClassId, Component::emptyServerInfo);
    int count = 0;
    if (!alarm || !alarm->getAlarmInCount(count) || count < 0) {
        return 0;
    }
    return count;
}

} // namespace Comm
} // namespace Zolva
