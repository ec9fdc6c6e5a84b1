// CDevAudioInputService ("devAudioInput") and CDevAudioOutService
// ("devAudioOutput"), JSON-RPC services of the group "media": the audio
// inputs a session's client made ("factory.instance") with their
// capabilities, and the number of audio outputs.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "rpcserver/helper/RpcService.h"
#include "rpcserver/media/IDevAudioIn.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

class CDevAudioInputService
    : public RPCServer::TRpcService<CDevAudioInputService, IDevAudioIn, RPCServer::Binding::object> {
public:
    CDevAudioInputService();
};

// Makes no instance: it only asks the outputs' factory for their count.
class CDevAudioOutService
    : public RPCServer::TRpcService<CDevAudioOutService, IDevAudioOut, RPCServer::Binding::perCall> {
public:
    CDevAudioOutService();

    void getCollect(Call& c);
};

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
