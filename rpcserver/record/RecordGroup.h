// The "recordManager" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Record {
namespace RecordSvr {

struct RecordGroup {
    static constexpr const char* name = "recordManager";
    static constexpr RPCServer::CGroupComponentService::Start start = RPCServer::CGroupComponentService::deferred;
};

typedef RPCServer::TGroupComponentService<RecordGroup> CRecordComponentService;
typedef RPCServer::TGroupSupplier<RecordGroup> CRecordManagerSupplier;

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
inline CRecordManagerSupplier* createRecordManagerSupplier()
{
    return RPCServer::createGroupSupplier<RecordGroup>();
}

} // namespace RecordSvr
} // namespace Record
} // namespace Zolva
