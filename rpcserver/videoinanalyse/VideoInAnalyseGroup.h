// The "VideoInAnalyse" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupService.h"
#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace VideoInAnalyse {
namespace VideoInAnalyseSvr {

class CVideoInAnalyseComponentService : public RPCServer::CGroupComponentService {
public:
    CVideoInAnalyseComponentService();
};

class CVideoInAnalyseSupplier : public RPCServer::TGroupSupplier<CVideoInAnalyseComponentService> {
public:
    CVideoInAnalyseSupplier();
};

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
CVideoInAnalyseSupplier* createVideoInAnalyseSupplier();

} // namespace VideoInAnalyseSvr
} // namespace VideoInAnalyse
} // namespace Zolva
