// The "comm" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupService.h"
#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Comm {
namespace CommSvr {

class CCommComponentService : public RPCServer::CGroupComponentService {
public:
    CCommComponentService();
};

class CCommSupplier : public RPCServer::TGroupSupplier<CCommComponentService> {
public:
    CCommSupplier();
};

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
CCommSupplier* createCommSupplier();

} // namespace CommSvr
} // namespace Comm
} // namespace Zolva
