// CDevVideoOutputService: the JSON-RPC service "devVideoOutput" of the group
// "media": the video outputs a session's client made ("factory.instance")
// and their adapter, margins, colours, size, layers, layout, hot-plug mode,
// bind type and monitor presence.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "rpcserver/helper/RpcService.h"
#include "app/local/IDevVideoOut.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

class CDevVideoOutputService
    : public RPCServer::TRpcService<CDevVideoOutputService, IDevVideoOut, RPCServer::Binding::object> {
public:
    CDevVideoOutputService();

    void setMargin(Call& c);
    void setColor(Call& c);
    void setBackgroundColor(Call& c);
    void setSize(Call& c);
    void setAdapter(Call& c);
    void getAdapter(Call& c);
    void layout(Call& c);
    void setHotPlugMode(Call& c);
    void enableLayer(Call& c);
    void getBindType(Call& c);
    void isMonitorConnected(Call& c);
};

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
