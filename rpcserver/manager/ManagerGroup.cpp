#include "rpcserver/manager/ManagerGroup.h"

#include <new>

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

CManagerComponentService::CManagerComponentService() : CGroupComponentService("manager", deferred) {}

CManagerSupplier::CManagerSupplier() : TGroupSupplier("manager") {}

CManagerSupplier* createManagerSupplier()
{
    return new (std::nothrow) CManagerSupplier;
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
