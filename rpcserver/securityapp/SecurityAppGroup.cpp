#include "rpcserver/securityapp/SecurityAppGroup.h"

#include "rpcserver/helper/ServiceRegistry.h"
#include "rpcserver/helper/ServiceTable.h"
#include "rpcserver/securityapp/PasswdFindService.h"

namespace Zolva {
namespace SecurityApp {
namespace SecurityAppSvr {

namespace {

// Registration order of the group's services.
const RPCServer::ServiceEntry kServices[] = {
    {"SecurityApp", "PasswdFind", &RPCServer::createService<CPasswdFindService>},
};

} // namespace

void registerSecurityAppServices()
{
    RPCServer::registerServices(kServices);
}

} // namespace SecurityAppSvr
} // namespace SecurityApp
} // namespace Zolva
