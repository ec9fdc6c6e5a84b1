// The "netApp" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupService.h"
#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace NetApp {
namespace NetAppSvr {

class CNetAppComponentService : public RPCServer::CGroupComponentService {
public:
    CNetAppComponentService();
};

class CNetAppSupplier : public RPCServer::TGroupSupplier<CNetAppComponentService> {
public:
    CNetAppSupplier();
};

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
CNetAppSupplier* createNetAppSupplier();

} // namespace NetAppSvr
} // namespace NetApp
} // namespace Zolva
