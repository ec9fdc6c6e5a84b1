// CLensManagerService ("LensManager") and CVideoProcessManagerService
// ("VideoProcessManager"), JSON-RPC services of the group "media": a
// channel's lens curve and identity, and the capabilities of its
// video-processing functions, through the session's instances.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "rpcserver/helper/RpcService.h"
#include "rpcserver/media/ILensManager.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

class CLensManagerService
    : public RPCServer::TRpcService<CLensManagerService, ILensManager, RPCServer::Binding::target> {
public:
    CLensManagerService();

    void curveAdjust(Call& c);
    void setLensParam(Call& c);
    void getLensParam(Call& c);
};

class CVideoProcessManagerService
    : public RPCServer::TRpcService<CVideoProcessManagerService, IVideoProcessManager, RPCServer::Binding::target> {
public:
    CVideoProcessManagerService();

    void getCaps(Call& c);
};

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
