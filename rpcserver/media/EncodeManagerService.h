// CEncodeManagerService: the JSON-RPC service "encode" of the group "media":
// the device's encoding capabilities (configuration, smart-encode, crop and
// network-adaptation capabilities, definition and saved encode modes,
// overlay pictures) through the session's Media::IEncode.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "app/local/IEncode.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

class CEncodeManagerService
    : public RPCServer::TRpcService<CEncodeManagerService, IEncode, RPCServer::Binding::session> {
public:
    CEncodeManagerService();

    void getConfigCaps(Call& c);
    void saveMode(Call& c);
    void setDefinitionMode(Call& c);
    void getDefinitionMode(Call& c);
    void updateOverlayPicture(Call& c);
    void getEncodeType(Call& c);
    void getSmartCaps(Call& c);
    void getCropCaps(Call& c);
    void getNAACaps(Call& c);
};

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
