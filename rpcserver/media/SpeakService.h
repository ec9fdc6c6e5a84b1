// CSpeakService: the JSON-RPC service "speak" of the group "media": plays
// audio files (named by path) through the session's Media::ISpeak.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "rpcserver/helper/RpcService.h"
#include "rpcserver/media/ISpeak.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

class CSpeakService : public RPCServer::TRpcService<CSpeakService, ISpeak, RPCServer::Binding::target> {
public:
    CSpeakService();

    void startPlay(Call& c);
    void selectPlay(Call& c);
    void updateFiles(Call& c);
    void startPlayEx(Call& c);
};

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
