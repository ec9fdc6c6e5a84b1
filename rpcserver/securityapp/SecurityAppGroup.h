// The "SecurityApp" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
// createSecurityAppSupplier registers the group's own services before it makes the supplier.
#pragma once

#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace SecurityApp {
namespace SecurityAppSvr {

// Registers the services of the group that exist in this program.
void registerSecurityAppServices();

struct SecurityAppGroup {
    static constexpr const char* name = "SecurityApp";
    static constexpr RPCServer::CGroupComponentService::Start start = RPCServer::CGroupComponentService::deferred;
    static void registerServices() { registerSecurityAppServices(); }
};

typedef RPCServer::TGroupComponentService<SecurityAppGroup> CSecurityAppServiceBase;
typedef RPCServer::TGroupSupplier<SecurityAppGroup> CSecurityAppSupplier;

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
inline CSecurityAppSupplier* createSecurityAppSupplier()
{
    return RPCServer::createGroupSupplier<SecurityAppGroup>();
}

} // namespace SecurityAppSvr
} // namespace SecurityApp
} // namespace Zolva
