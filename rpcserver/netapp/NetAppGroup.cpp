#include "rpcserver/netapp/NetAppGroup.h"

#include <new>

namespace Zolva {
namespace NetApp {
namespace NetAppSvr {

CNetAppComponentService::CNetAppComponentService() : CGroupComponentService("netApp", deferred) {}

CNetAppSupplier::CNetAppSupplier() : TGroupSupplier("netApp") {}

CNetAppSupplier* createNetAppSupplier()
{
    return new (std::nothrow) CNetAppSupplier;
}

} // namespace NetAppSvr
} // namespace NetApp
} // namespace Zolva
