#include "rpcserver/securityapp/SecurityAppGroup.h"

#include <new>

#include "rpcserver/helper/ServiceTable.h"

namespace Zolva {
namespace SecurityApp {
namespace SecurityAppSvr {

namespace {

// Registration order of the group's services.
const RPCServer::ServiceEntry kServices[] = {
    {"SecurityApp", "PasswdFind", nullptr},  // CPasswdFindService: not in this program yet
};

} // namespace

void registerSecurityAppServices()
{
    RPCServer::registerServices(kServices);
}

CSecurityAppServiceBase::CSecurityAppServiceBase() : CGroupComponentService("SecurityApp", deferred) {}

CSecurityAppSupplier::CSecurityAppSupplier() : TGroupSupplier("SecurityApp") {}

CSecurityAppSupplier* createSecurityAppSupplier()
{
    registerSecurityAppServices();
    return new (std::nothrow) CSecurityAppSupplier;
}

} // namespace SecurityAppSvr
} // namespace SecurityApp
} // namespace Zolva
