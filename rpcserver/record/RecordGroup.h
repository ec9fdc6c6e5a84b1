// The "recordManager" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupService.h"
#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Record {
namespace RecordSvr {

class CRecordComponentService : public RPCServer::CGroupComponentService {
public:
    CRecordComponentService();
};

class CRecordManagerSupplier : public RPCServer::TGroupSupplier<CRecordComponentService> {
public:
    CRecordManagerSupplier();
};

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
CRecordManagerSupplier* createRecordManagerSupplier();

} // namespace RecordSvr
} // namespace Record
} // namespace Zolva
