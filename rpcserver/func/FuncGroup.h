// The "Func" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Func {
namespace FuncSvr {

struct FuncGroup {
    static constexpr const char* name = "Func";
    static constexpr RPCServer::CGroupComponentService::Start start = RPCServer::CGroupComponentService::deferred;
};

typedef RPCServer::TGroupComponentService<FuncGroup> CFuncComponentService;
typedef RPCServer::TGroupSupplier<FuncGroup> CFuncSupplier;

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
inline CFuncSupplier* createFuncSupplier()
{
    return RPCServer::createGroupSupplier<FuncGroup>();
}

} // namespace FuncSvr
} // namespace Func
} // namespace Zolva
