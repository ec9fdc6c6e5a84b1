#include "rpcserver/intelli/IntelliGroup.h"

#include <new>

namespace Zolva {
namespace Intelli {
namespace IntelliSvr {

CIntelliComponentService::CIntelliComponentService() : CGroupComponentService("Intelli", deferred) {}

CIntelliSupplier::CIntelliSupplier() : TGroupSupplier("Intelli") {}

CIntelliSupplier* createIntelliSupplier()
{
    return new (std::nothrow) CIntelliSupplier;
}

} // namespace IntelliSvr
} // namespace Intelli
} // namespace Zolva
