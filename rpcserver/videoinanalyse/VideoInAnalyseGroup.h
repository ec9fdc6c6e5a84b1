// The "VideoInAnalyse" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace VideoInAnalyse {
namespace VideoInAnalyseSvr {

struct VideoInAnalyseGroup {
    static constexpr const char* name = "VideoInAnalyse";
    static constexpr RPCServer::CGroupComponentService::Start start = RPCServer::CGroupComponentService::deferred;
};

typedef RPCServer::TGroupComponentService<VideoInAnalyseGroup> CVideoInAnalyseComponentService;
typedef RPCServer::TGroupSupplier<VideoInAnalyseGroup> CVideoInAnalyseSupplier;

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
inline CVideoInAnalyseSupplier* createVideoInAnalyseSupplier()
{
    return RPCServer::createGroupSupplier<VideoInAnalyseGroup>();
}

} // namespace VideoInAnalyseSvr
} // namespace VideoInAnalyse
} // namespace Zolva
