// The "media" service group: its group service, which holds the group's
// services for one session (created at construction, starting them at every Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupService.h"
#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

class CMediaComponentService : public RPCServer::CGroupComponentService {
public:
    CMediaComponentService();
};

class CMediaSupplier : public RPCServer::TGroupSupplier<CMediaComponentService> {
public:
    CMediaSupplier();
};

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
CMediaSupplier* createMediaSupplier();

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
