// The "storage" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupService.h"
#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Storage {
namespace StorageSvr {

class CStorageComponentService : public RPCServer::CGroupComponentService {
public:
    CStorageComponentService();
};

class CStorageSupplier : public RPCServer::TGroupSupplier<CStorageComponentService> {
public:
    CStorageSupplier();
};

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
CStorageSupplier* createStorageSupplier();

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
