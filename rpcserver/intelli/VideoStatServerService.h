// CVideoStatServerService: the JSON-RPC service "videoStatServer" of the
// group "Intelli". One object per session; it holds the statistics the
// session's client made ("factory.instance", by channel): started and
// stopped, summarised, searched with a token, and subscribed to, every
// event of every attached object reaching every subscriber as
// "client.notifyVideoStatStream" with the event as "params".
//
// Handlers run on the session's RPC worker threads, several at a time;
// events arrive on the components' threads, through the service's gate.
#pragma once

#include <json/value.h>

#include "rpcserver/helper/EventSubscription.h"
#include "rpcserver/helper/RpcService.h"
#include "rpcserver/intelli/IVideoStatServer.h"

namespace Zolva {
namespace Intelli {
namespace IntelliSvr {

class CVideoStatServerService
    : public RPCServer::TRpcService<CVideoStatServerService, IVideoStatServer, RPCServer::Binding::object> {
public:
    CVideoStatServerService();

    void startFind(Call& c);
    void doFind(Call& c);
    void stopFind(Call& c);
    void attach(Call& c);
    void detach(Call& c);

    void onStatStream(const Json::Value& event);

private:
    RPCServer::TEventSubscription<IVideoStatServer> m_events;
};

} // namespace IntelliSvr
} // namespace Intelli
} // namespace Zolva
