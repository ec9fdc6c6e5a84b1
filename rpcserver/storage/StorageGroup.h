// The "storage" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Storage {
namespace StorageSvr {

struct StorageGroup {
    static constexpr const char* name = "storage";
    static constexpr RPCServer::CGroupComponentService::Start start = RPCServer::CGroupComponentService::deferred;
};

typedef RPCServer::TGroupComponentService<StorageGroup> CStorageComponentService;
typedef RPCServer::TGroupSupplier<StorageGroup> CStorageSupplier;

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
inline CStorageSupplier* createStorageSupplier()
{
    return RPCServer::createGroupSupplier<StorageGroup>();
}

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
