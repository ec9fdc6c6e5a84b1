// CDevVideoDetectService and CDevAudioDetectService: the JSON-RPC services
// "devVideoDetect" and "devAudioDetect" of the group "media". One object of
// each per session; each holds the detectors the session's client made
// ("factory.instance", by channel) and subscribes the client to their
// events: motion data as "devVideoDetect.notifyMotionData" (the event as
// "params"), audio detection data as "devAudioDetect.notifyDetectData"
// ({"SID", "data"}). Every subscriber of a service object gets every event
// of every detector it attached.
//
// Handlers run on the session's RPC worker threads, several at a time;
// events arrive on the detectors' threads, through the service's gate.
#pragma once

#include <json/value.h>

#include "app/local/IDevVideoDetect.h"
#include "rpcserver/helper/EventSubscription.h"
#include "rpcserver/helper/RpcService.h"
#include "rpcserver/media/IDevAudioDetect.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

class CDevVideoDetectService
    : public RPCServer::TRpcService<CDevVideoDetectService, IDevVideoDetect, RPCServer::Binding::object> {
public:
    CDevVideoDetectService();

    void attachMotionData(Call& c);
    void detachMotionData(Call& c);

    void onMotionData(const Json::Value& event);

private:
    RPCServer::TEventSubscription<IDevVideoDetect> m_events;
};

class CDevAudioDetectService
    : public RPCServer::TRpcService<CDevAudioDetectService, IDevAudioDetect, RPCServer::Binding::object> {
public:
    CDevAudioDetectService();

    void attachDetectData(Call& c);
    void detachDetectData(Call& c);

    void onDetectData(const Json::Value& event);

private:
    RPCServer::TEventSubscription<IDevAudioDetect> m_events;
};

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
