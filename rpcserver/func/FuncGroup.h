// The "Func" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupService.h"
#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Func {
namespace FuncSvr {

class CFuncComponentService : public RPCServer::CGroupComponentService {
public:
    CFuncComponentService();
};

class CFuncSupplier : public RPCServer::TGroupSupplier<CFuncComponentService> {
public:
    CFuncSupplier();
};

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
CFuncSupplier* createFuncSupplier();

} // namespace FuncSvr
} // namespace Func
} // namespace Zolva
