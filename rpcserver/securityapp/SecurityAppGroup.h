// The "SecurityApp" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
// createSecurityAppSupplier registers the group's own services before it makes the supplier.
#pragma once

#include "rpcserver/helper/GroupService.h"
#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace SecurityApp {
namespace SecurityAppSvr {

class CSecurityAppServiceBase : public RPCServer::CGroupComponentService {
public:
    CSecurityAppServiceBase();
};

class CSecurityAppSupplier : public RPCServer::TGroupSupplier<CSecurityAppServiceBase> {
public:
    CSecurityAppSupplier();
};

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
CSecurityAppSupplier* createSecurityAppSupplier();

// Registers the services of the group that exist in this program.
void registerSecurityAppServices();

} // namespace SecurityAppSvr
} // namespace SecurityApp
} // namespace Zolva
