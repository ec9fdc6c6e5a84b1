// The "media" service group: its group service, which holds the group's
// services for one session (created at construction, starting them at every Init), and its supplier.
#pragma once

#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

struct MediaGroup {
    static constexpr const char* name = "media";
    static constexpr RPCServer::CGroupComponentService::Start start = RPCServer::CGroupComponentService::eager;
};

typedef RPCServer::TGroupComponentService<MediaGroup> CMediaComponentService;
typedef RPCServer::TGroupSupplier<MediaGroup> CMediaSupplier;

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
inline CMediaSupplier* createMediaSupplier()
{
    return RPCServer::createGroupSupplier<MediaGroup>();
}

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
