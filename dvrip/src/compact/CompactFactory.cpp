#include "dvrip/src/compact/CompactFactory.h"

#include "infra/component/ComponentError.h"
#include "infra/infra3/Error.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

bool compactNotImplemented()
{
    Infra::setLastError(Component::errorNotImplemented);
    return false;
}

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
