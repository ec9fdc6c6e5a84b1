// CDevAudioEncodeService: the JSON-RPC service "devAudioEncode" of the group
// "media": the audio encoders a session's client made ("factory.instance",
// per channel and stream) with their types, formats, state, stream address
// and capabilities.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "app/local/IDevAudioEnc.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

class CDevAudioEncodeService
    : public RPCServer::TRpcService<CDevAudioEncodeService, IDevAudioEnc, RPCServer::Binding::object> {
public:
    CDevAudioEncodeService();

    void factoryInstance(Call& c);
    void setTemporaryFormat(Call& c);
    void startOrStop(Call& c);
    void getStreamUri(Call& c);
};

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
