// The "Intelli" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupService.h"
#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Intelli {
namespace IntelliSvr {

class CIntelliComponentService : public RPCServer::CGroupComponentService {
public:
    CIntelliComponentService();
};

class CIntelliSupplier : public RPCServer::TGroupSupplier<CIntelliComponentService> {
public:
    CIntelliSupplier();
};

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
CIntelliSupplier* createIntelliSupplier();

} // namespace IntelliSvr
} // namespace Intelli
} // namespace Zolva
