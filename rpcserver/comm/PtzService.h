// CPtzService: the JSON-RPC service "ptz" of the group "comm": pan, tilt,
// zoom and lens of a channel's head, its presets, tours, patterns, scans
// and limits, and three event subscriptions (status, view range, weather)
// forwarded to the client as notifications.
//
// A request that names ".params.channel" (0 or more) works on that
// channel's head for this call; otherwise it names an "object" made by
// "ptz.factory.instance", whose channel the service remembers for the
// status subscription. Moves, stops, starts and stops with a ".seq" are
// ordered per group (PtzOrder.h); the service's helpers go with it.
//
// Handlers run on the session's RPC worker threads, several at a time;
// events arrive on the component's threads through the service's gate.
#pragma once

#include <cstdint>
#include <map>

#include <json/value.h>

#include "app/local/IPtz.h"
#include "infra/infra3/Mutex.h"
#include "rpcserver/helper/GatedSubscribe.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Comm {
namespace CommSvr {

class CPtzService : public RPCServer::TRpcService<CPtzService, IPtz, RPCServer::Binding::object> {
public:
    CPtzService();
    ~CPtzService() override;

    void factoryInstance(Call& c);
    void destroy(Call& c);
    void getProtocolList(Call& c);
    void moveAbsolutely(Call& c);
    void moveRelatively(Call& c);
    void moveDirectly(Call& c);
    void moveContinuously(Call& c);
    void stopMove(Call& c);
    void isMoving(Call& c);
    void notSupported(Call& c);
    void focusManually(Call& c);
    void setIrisValue(Call& c);
    void adjustIris(Call& c);
    void start(Call& c);
    void stop(Call& c);
    void focusContinuously(Call& c);
    void getMotorSteps(Call& c);
    void setMotorSteps(Call& c);
    void continueMoveDirectly(Call& c);
    void focusAbsolutely(Call& c);
    void focusRelatively(Call& c);
    void moveAutoPan(Call& c);
    void focusRegion(Call& c);
    void getZoomValue(Call& c);

    void setPreset(Call& c);
    void gotoPreset(Call& c);
    void removePreset(Call& c);
    void setTour(Call& c);
    void removeTour(Call& c);
    void addTourPoint(Call& c);
    void removeTourPoint(Call& c);
    void getTourPoints(Call& c);
    void startTour(Call& c);
    void stopTour(Call& c);
    void startPatternRecord(Call& c);
    void stopPatternRecord(Call& c);
    void removePattern(Call& c);
    void startPatternReplay(Call& c);
    void stopPatternReplay(Call& c);
    void menuControl(Call& c);
    void auxControl(Call& c);
    void setScanLimit(Call& c);
    void startScan(Call& c);
    void stopScan(Call& c);
    void markLimit(Call& c);
    void gotoLimit(Call& c);
    void enableLimit(Call& c);
    void setViewRange(Call& c);
    void setDirection(Call& c);
    void getStartupStatus(Call& c);
    void setStatisticPlan(Call& c);
    void gotoStatisticPlan(Call& c);
    void addSoftTourPoint(Call& c);

    void attachStatusProc(Call& c);
    void detachStatusProc(Call& c);
    void attachViewRangeStatus(Call& c);
    void detachViewRangeStatus(Call& c);
    void attachWeatherInfo(Call& c);
    void detachWeatherInfo(Call& c);

    // Event dispatchers, called by the component with a channel.
    void onPtzStatus(int channel, const Json::Value& status);
    void onViewRangeStatus(int channel, const Json::Value& status);
    void onWeatherInfo(int channel, const Json::Value& info);

    // Ordered execution of a stored request.
    bool execOrderedMove(const Json::Value& request, const Memory::CPacket& data, bool isStart);
    bool execOrderedAction(const Json::Value& request, const Memory::CPacket& data, bool isStart);

private:
    typedef RPCServer::TGatedSubscribe<IPtz::EventProc, IPtz::EventProcFn, Ptr, int> Events;
    struct Kind;
    // 0 status, 1 view range, 2 weather.
    static const Kind& kindOf(int which);

    // The channel of an object made by "factory.instance", -1 when none.
    int objectChannel(uint32_t id);
    // The subscription channel of a view range or weather request.
    int requestChannel(const Json::Value& request);
    void subscribe(Call& c, const Kind& kind, int channel, bool needProc);
    void unsubscribe(Call& c, const Kind& kind, int channel, bool needProc);
    void dispatch(Events& events, int channel, const char* method, const char* member, const Json::Value& value);
    void action(Call& c, bool isStart);

    Infra::CMutex m_channelsLock;
    std::map<uint32_t, int> m_channels;  // object id -> channel
    Events m_status{gate()};
    Events m_viewRange{gate()};
    Events m_weather{gate()};
};

} // namespace CommSvr
} // namespace Comm
} // namespace Zolva
