// The "manager" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupService.h"
#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

class CManagerComponentService : public RPCServer::CGroupComponentService {
public:
    CManagerComponentService();
};

class CManagerSupplier : public RPCServer::TGroupSupplier<CManagerComponentService> {
public:
    CManagerSupplier();
};

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
CManagerSupplier* createManagerSupplier();

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
