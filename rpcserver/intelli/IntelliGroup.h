// The "Intelli" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Intelli {
namespace IntelliSvr {

struct IntelliGroup {
    static constexpr const char* name = "Intelli";
    static constexpr RPCServer::CGroupComponentService::Start start = RPCServer::CGroupComponentService::deferred;
};

typedef RPCServer::TGroupComponentService<IntelliGroup> CIntelliComponentService;
typedef RPCServer::TGroupSupplier<IntelliGroup> CIntelliSupplier;

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
inline CIntelliSupplier* createIntelliSupplier()
{
    return RPCServer::createGroupSupplier<IntelliGroup>();
}

} // namespace IntelliSvr
} // namespace Intelli
} // namespace Zolva
