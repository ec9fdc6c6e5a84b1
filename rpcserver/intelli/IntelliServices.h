// CIntelliService and CHeatMapService: the JSON-RPC services "intelli" and
// "HeatMap" of the group "Intelli". One object of each per session.
// "intelli" holds the session's instance of the device's video analysis and
// tells how many channels analyse video; "HeatMap" holds the heat maps the
// client made ("factory.instance", by channel) and answers a picture as the
// reply's binary part.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "rpcserver/helper/RpcService.h"
#include "rpcserver/intelli/IIntelli.h"

namespace Zolva {
namespace Intelli {
namespace IntelliSvr {

class CIntelliService : public RPCServer::TRpcService<CIntelliService, IIntelli, RPCServer::Binding::target> {
public:
    CIntelliService();

    void getVideoAnalyseDeviceChannels(Call& c);
};

class CHeatMapService : public RPCServer::TRpcService<CHeatMapService, IHeatMap, RPCServer::Binding::object> {
public:
    CHeatMapService();

    void getPicByTime(Call& c);
};

} // namespace IntelliSvr
} // namespace Intelli
} // namespace Zolva
