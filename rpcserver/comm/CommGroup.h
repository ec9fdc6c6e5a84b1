// The "comm" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Comm {
namespace CommSvr {

struct CommGroup {
    static constexpr const char* name = "comm";
    static constexpr RPCServer::CGroupComponentService::Start start = RPCServer::CGroupComponentService::deferred;
};

typedef RPCServer::TGroupComponentService<CommGroup> CCommComponentService;
typedef RPCServer::TGroupSupplier<CommGroup> CCommSupplier;

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
inline CCommSupplier* createCommSupplier()
{
    return RPCServer::createGroupSupplier<CommGroup>();
}

} // namespace CommSvr
} // namespace Comm
} // namespace Zolva
