#include "dvrip/src/compact/NetAlarmInputCompact.h"

#include "dvrip/src/alarm/NetAlarm.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace DVRIP {

Infra::CVersion CNetAlarmInputCompact::getVersion()
{
    return Infra::CVersion("CNetAlarmInputCompact", 1, 0, 0, "$Rev: 23572 $", "Jul 19 2017");
}

bool CNetAlarmInputCompact::setNetAlarmInput(const uint8_t* states, uint32_t length)
{
    if (states != nullptr)
        CNetAlarm::instance()->setAlarmState(states, length);
    return true;
}

void initNetAlarmInputCompactFactory()
{
    using namespace Zolva2ProtocolCompact;
    initCompactFactory<TStaticCompactFactory<INetAlarmInputCompact, CNetAlarmInputCompact>>();
}

}  // namespace DVRIP
}  // namespace Zolva
