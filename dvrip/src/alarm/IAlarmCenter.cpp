#include "dvrip/src/alarm/IAlarmCenter.h"

#include "infra/component/ComponentError.h"
#include "infra/infra3/Error.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

bool IAlarmCenter::start()
{
    Infra::setLastError(Component::errorNotImplemented);
    return false;
}

bool IAlarmCenter::stop()
{
    Infra::setLastError(Component::errorNotImplemented);
    return false;
}

} // namespace Zolva2ProtocolCompact
} // namespace Zolva
