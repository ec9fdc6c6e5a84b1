// CInterVideoService: the JSON-RPC service "IntervideoManager" of the group
// "manager": the version of a named intervideo module. One object per
// session, over the intervideo manager of the session's target class; the
// device has none, so "getVersion" answers "Invalid Request!" here.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "rpcserver/helper/RpcService.h"
#include "rpcserver/manager/IIntervideoManager.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

class CInterVideoService
    : public RPCServer::TRpcService<CInterVideoService, IIntervideoManager, RPCServer::Binding::target> {
public:
    CInterVideoService();

    void getVersion(Call& c);
};

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
