// CVideoInAnalyseService: the JSON-RPC service "VideoInAnalyse", alone in
// its group. One object per session, bound once to the session's instance
// of the device's video-input analysis: capabilities of a channel, free
// analysers, the channels that take part (remote and local) and the
// templates of the analysis configuration. A client addresses the instance
// without "object", or with "object" 0.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "rpcserver/helper/RpcService.h"
#include "rpcserver/videoinanalyse/IVideoInAnalyse.h"

namespace Zolva {
namespace VideoInAnalyse {
namespace VideoInAnalyseSvr {

class CVideoInAnalyseService
    : public RPCServer::TRpcService<CVideoInAnalyseService, IVideoInAnalyse, RPCServer::Binding::target> {
public:
    CVideoInAnalyseService();

    void getCaps(Call& c);
    void getFreeAnalyserCount(Call& c);
    void getChannels(Call& c);
    void getTemplateGlobal(Call& c);
    // getTemplateModule and getTemplateRule: a channel and a class name.
    template <bool (IVideoInAnalyse::*Op)(int, const char*, Json::Value&)>
    void getTemplateOfClass(Call& c);
};

} // namespace VideoInAnalyseSvr
} // namespace VideoInAnalyse
} // namespace Zolva
