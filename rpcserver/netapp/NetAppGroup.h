// The "netApp" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace NetApp {
namespace NetAppSvr {

struct NetAppGroup {
    static constexpr const char* name = "netApp";
    static constexpr RPCServer::CGroupComponentService::Start start = RPCServer::CGroupComponentService::deferred;
};

typedef RPCServer::TGroupComponentService<NetAppGroup> CNetAppComponentService;
typedef RPCServer::TGroupSupplier<NetAppGroup> CNetAppSupplier;

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
inline CNetAppSupplier* createNetAppSupplier()
{
    return RPCServer::createGroupSupplier<NetAppGroup>();
}

} // namespace NetAppSvr
} // namespace NetApp
} // namespace Zolva
