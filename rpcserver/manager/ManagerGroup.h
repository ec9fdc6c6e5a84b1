// The "manager" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

struct ManagerGroup {
    static constexpr const char* name = "manager";
    static constexpr RPCServer::CGroupComponentService::Start start = RPCServer::CGroupComponentService::deferred;
};

typedef RPCServer::TGroupComponentService<ManagerGroup> CManagerComponentService;
typedef RPCServer::TGroupSupplier<ManagerGroup> CManagerSupplier;

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
inline CManagerSupplier* createManagerSupplier()
{
    return RPCServer::createGroupSupplier<ManagerGroup>();
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
