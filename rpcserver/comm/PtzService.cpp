#include "rpcserver/comm/PtzService.h"

#include <string>

#include "infra/utils/JsonRead.h"
#include "rpcserver/comm/PtzOrder.h"

namespace Zolva {
namespace Comm {
namespace CommSvr {

using RPCServer::COrderBook;
using RPCServer::getParam;
using RPCServer::invalidParam;
using RPCServer::Select;

typedef CPtzService S;
typedef IPtz I;

struct CPtzService::Kind {
    Events S::*events;
    bool (I::*attach)(const I::EventProc&);
    bool (I::*detach)(const I::EventProc&);
};

namespace {

constexpr char kInfo[] = "info";
constexpr char kCaps[] = "caps";
constexpr char kStatus[] = "status";
constexpr char kPresets[] = "presets";
constexpr char kTours[] = "tours";
constexpr char kPatterns[] = "patterns";
constexpr char kLifetime[] = "lifttime";  // the protocol's spelling

constexpr uint32_t kNoSeq = 0xFFFFFFFFu;

const S::Row kMethods[] = {
    {"ptz.factory.instance", Select::none, &S::factoryInstance},
    {"ptz.destroy", Select::none, &S::destroy},
    {"ptz.factory.getCollect", Select::none, &S::stdGetCollect},
    {"ptz.getProtocolList", Select::channelOrObject, &S::getProtocolList},
    {"ptz.getProtocol", Select::channelOrObject, &S::stdFill<&I::getProtocol, kInfo>},
    {"ptz.getCurrentProtocolCaps", Select::channelOrObject, &S::stdFill<&I::getCurrentProtocolCaps, kCaps>},
    {"ptz.reset", Select::channelOrObject, &S::stdCall<&I::reset>},
    {"ptz.moveAbsolutely", Select::channelOrObject, &S::moveAbsolutely},
    {"ptz.moveRelatively", Select::channelOrObject, &S::moveRelatively},
    {"ptz.moveDirectly", Select::channelOrObject, &S::moveDirectly},
    {"ptz.moveContinuously", Select::channelOrObject, &S::moveContinuously},
    {"ptz.stopMove", Select::channelOrObject, &S::stopMove},
    {"ptz.isMoving", Select::channelOrObject, &S::isMoving},
    {"ptz.getStatus", Select::channelOrObject, &S::stdFill<&I::getStatus, kStatus>},
    {"ptz.attachStatusProc", Select::channelOrObject, &S::attachStatusProc},
    {"ptz.detachStatusProc", Select::channelOrObject, &S::detachStatusProc},
    {"ptz.setFocusMode", Select::none, &S::notSupported},
    {"ptz.setFocusPoint", Select::none, &S::notSupported},
    {"ptz.focusManually", Select::channelOrObject, &S::focusManually},
    {"ptz.setIrisMode", Select::none, &S::notSupported},
    {"ptz.setIrisValue", Select::channelOrObject, &S::setIrisValue},
    {"ptz.adjustIris", Select::channelOrObject, &S::adjustIris},
    {"ptz.setPreset", Select::channelOrObject, &S::setPreset},
    {"ptz.getPresets", Select::channelOrObject, &S::stdFill<&I::getPresets, kPresets>},
    {"ptz.gotoPreset", Select::channelOrObject, &S::gotoPreset},
    {"ptz.removePreset", Select::channelOrObject, &S::removePreset},
    {"ptz.setHomePosition", Select::channelOrObject, &S::stdCall<&I::setHomePosition>},
    {"ptz.gotoHomePosition", Select::channelOrObject, &S::stdCall<&I::gotoHomePosition>},
    {"ptz.setTour", Select::channelOrObject, &S::setTour},
    {"ptz.getTours", Select::channelOrObject, &S::stdFill<&I::getTours, kTours>},
    {"ptz.removeTour", Select::channelOrObject, &S::removeTour},
    {"ptz.addTourPoint", Select::channelOrObject, &S::addTourPoint},
    {"ptz.removeTourPoint", Select::channelOrObject, &S::removeTourPoint},
    {"ptz.getTourPoints", Select::channelOrObject, &S::getTourPoints},
    {"ptz.startTour", Select::channelOrObject, &S::startTour},
    {"ptz.autoTour", Select::channelOrObject, &S::stdCall<&I::autoTour>},
    {"ptz.stopTour", Select::channelOrObject, &S::stopTour},
    {"ptz.startPatternRecord", Select::channelOrObject, &S::startPatternRecord},
    {"ptz.stopPatternRecord", Select::channelOrObject, &S::stopPatternRecord},
    {"ptz.getPatterns", Select::channelOrObject, &S::stdFill<&I::getPatterns, kPatterns>},
    {"ptz.removePattern", Select::channelOrObject, &S::removePattern},
    {"ptz.startPatternReplay", Select::channelOrObject, &S::startPatternReplay},
    {"ptz.stopPatternReplay", Select::channelOrObject, &S::stopPatternReplay},
    {"ptz.menuControl", Select::channelOrObject, &S::menuControl},
    {"ptz.auxControl", Select::channelOrObject, &S::auxControl},
    {"ptz.start", Select::channelOrObject, &S::start},
    {"ptz.stop", Select::channelOrObject, &S::stop},
    {"ptz.focusContinuously", Select::channelOrObject, &S::focusContinuously},
    {"ptz.stopFocus", Select::channelOrObject, &S::stdCall<&I::stopFocus>},
    {"ptz.listMethod", Select::none, &S::stdListMethod},
    {"ptz.getMotorSteps", Select::channelOrObject, &S::getMotorSteps},
    {"ptz.setMotorSteps", Select::channelOrObject, &S::setMotorSteps},
    {"ptz.continueMoveDirectly", Select::channelOrObject, &S::continueMoveDirectly},
    {"ptz.focusAbsolutely", Select::channelOrObject, &S::focusAbsolutely},
    {"ptz.focusRelatively", Select::channelOrObject, &S::focusRelatively},
    {"ptz.setScanLimit", Select::channelOrObject, &S::setScanLimit},
    {"ptz.startScan", Select::channelOrObject, &S::startScan},
    {"ptz.stopScan", Select::channelOrObject, &S::stopScan},
    {"ptz.moveAutoPan", Select::channelOrObject, &S::moveAutoPan},
    {"ptz.restartPtz", Select::channelOrObject, &S::stdCall<&I::restartPtz>},
    {"ptz.restartCamera", Select::channelOrObject, &S::stdCall<&I::restartCamera>},
    {"ptz.markLimit", Select::channelOrObject, &S::markLimit},
    {"ptz.gotoLimit", Select::channelOrObject, &S::gotoLimit},
    {"ptz.enableLimit", Select::channelOrObject, &S::enableLimit},
    {"ptz.attachViewRangeStatus", Select::channelOrObject, &S::attachViewRangeStatus},
    {"ptz.detachViewRangeStatus", Select::channelOrObject, &S::detachViewRangeStatus},
    {"ptz.attachWeatherInfo", Select::channelOrObject, &S::attachWeatherInfo},
    {"ptz.detachWeatherInfo", Select::channelOrObject, &S::detachWeatherInfo},
    {"ptz.setViewRange", Select::channelOrObject, &S::setViewRange},
    {"ptz.getViewRangeStatus", Select::channelOrObject, &S::stdFill<&I::getViewRangeStatus, kStatus>},
    {"ptz.focusRegion", Select::channelOrObject, &S::focusRegion},
    {"ptz.setDirection", Select::channelOrObject, &S::setDirection},
    {"ptz.lensInit", Select::channelOrObject, &S::stdCall<&I::lensInit>},
    {"ptz.directionCalibration", Select::channelOrObject, &S::stdCall<&I::directionCalibration>},
    {"ptz.getOperationStatus", Select::channelOrObject, &S::stdFill<&I::getOperationStatus, kStatus>},
    {"ptz.getStartupStatus", Select::channelOrObject, &S::getStartupStatus},
    {"ptz.getLifetimeEncrypt", Select::channelOrObject, &S::stdFill<&I::getLifetimeEncrypt, kLifetime>},
    {"ptz.setStatisticPlan", Select::channelOrObject, &S::setStatisticPlan},
    {"ptz.getZoomValue", Select::channelOrObject, &S::getZoomValue},
    {"ptz.gotoStatisticPlan", Select::channelOrObject, &S::gotoStatisticPlan},
    {"ptz.addSoftTourPoint", Select::channelOrObject, &S::addSoftTourPoint},
};

// Whether the request names a channel (0 or more) or a non-zero object;
// 0x10070001 when it names neither.
bool addressed(const Json::Value& request)
{
    if (getParam<int>(request, ".params.channel", -1) >= 0 || RPCServer::hasRequestObject(request))
        return true;
    RPCServer::invalidRequest();
    return false;
}

// A failed parameter test: 0x10070003.
bool refused()
{
    invalidParam();
    return false;
}

float paramFloat(const Json::Value& request, const char* path)
{
    return RPCServer::narrowToFloat(getParam<double>(request, path, 0.0));
}

int paramInt(const Json::Value& request, const char* path, int def)
{
    return getParam<int>(request, path, def);
}

// Elements 0..2 read leniently: a missing or wrong-typed element, or any
// element of a value that is not an array, is 0.
PtzVector looseVector(const Json::Value& v)
{
    float xyz[3] = {0, 0, 0};
    if (v.isArray())
        for (Json::ArrayIndex i = 0; i < 3 && i < v.size(); ++i)
            xyz[i] = RPCServer::narrowToFloat(Utils::jsonToDouble(v[i]));
    return PtzVector{xyz[0], xyz[1], xyz[2]};
}

bool isIntegral(const Json::Value& e)
{
    return e.type() == Json::intValue || e.type() == Json::uintValue || e.type() == Json::booleanValue;
}

// An array of exactly three numbers (integral or real).
bool strictVector(const Json::Value& v, PtzVector& out)
{
    if (!v.isArray() || v.size() != 3)
        return false;
    for (Json::ArrayIndex i = 0; i < 3; ++i)
        if (!isIntegral(v[i]) && v[i].type() != Json::realValue)
            return false;
    out = looseVector(v);
    return true;
}

bool strictSteps(const Json::Value& v, PtzMotorSteps& out)
{
    if (!v.isArray() || v.size() != 3)
        return false;
    uint32_t xyz[3];
    for (Json::ArrayIndex i = 0; i < 3; ++i) {
        if (!isIntegral(v[i]))
            return false;
        xyz[i] = static_cast<uint32_t>(Utils::jsonToInt64(v[i]));
    }
    out = PtzMotorSteps{xyz[0], xyz[1], xyz[2]};
    return true;
}

Json::Value paramValue(const Json::Value& request, const char* path)
{
    return getParam<Json::Value>(request, path, Json::Value());
}

// A non-empty JSON array.
bool filledArray(const Json::Value& v)
{
    return !v.empty() && v.isArray();
}

std::string paramString(const Json::Value& request, const char* path)
{
    return getParam<std::string>(request, path, std::string());
}

uint32_t requestObjectId(const Json::Value& request)
{
    return getParam<unsigned int>(request, ".object", 0u);
}

uint32_t requestSeq(const Json::Value& request)
{
    return getParam<unsigned int>(request, ".seq", kNoSeq);
}

// Focus value in -1..1 and speed in 0..1, both bounds allowed.
bool focusBounds(const Json::Value& request, float& value, float& speed)
{
    const double v = getParam<double>(request, ".params.value", 0.0);
    const double s = getParam<double>(request, ".params.speed", 0.0);
    if (!(v >= -1.0 && v <= 1.0) || !(s >= 0.0 && s <= 1.0))
        return false;
    value = static_cast<float>(v);
    speed = static_cast<float>(s);
    return true;
}

} // namespace

CPtzService::CPtzService() : TRpcService(kMethods)
{
    m_status.setNotifyProc(gated(&S::onPtzStatus));
    m_viewRange.setNotifyProc(gated(&S::onViewRangeStatus));
    m_weather.setNotifyProc(gated(&S::onWeatherInfo));
    RPCServer::ptzOrderBook();  // starts the sweeping timer with the first service
}

CPtzService::~CPtzService()
{
    // No helper may call into this object once it is gone.
    RPCServer::ptzOrderBook().forget(this);
}

int CPtzService::objectChannel(uint32_t id)
{
    Infra::CGuard guard(m_channelsLock);
    const auto it = m_channels.find(id);
    return it == m_channels.end() ? -1 : it->second;
}

void CPtzService::factoryInstance(Call& c)
{
    c.response["result"] = 0u;
    const int channel = paramInt(c.request, ".params.channel", -1);
    if (channel < 0) {
        invalidParam();
        return;
    }
    const Ptr p = channelInstance(channel);
    if (!p)
        return;
    const uint32_t id = RPCServer::objectIdOf(p);
    {
        Infra::CGuard guard(m_channelsLock);
        m_channels.emplace(id, channel);
    }
    c.response["result"] = objects().add(p);
}

void CPtzService::destroy(Call& c)
{
    if (!addressed(c.request))
        return;
    const uint32_t id = requestObjectId(c.request);
    if (!objects().find(id)) {
        invalidParam();
        return;
    }
    c.result(objects().remove(id));
    Infra::CGuard guard(m_channelsLock);
    m_channels.erase(id);
}

void CPtzService::getProtocolList(Call& c)
{
    Json::Value list;
    const bool ok = c.object->getProtocolList(list);
    // A list the component could not give answers false with its error,
    // not a null result the client would read as a server fault.
    if (ok || !list.isNull())
        c.response["result"] = list;
}

void CPtzService::moveAbsolutely(Call& c)
{
    const Json::Value position = paramValue(c.request, ".params.position");
    const Json::Value speed = paramValue(c.request, ".params.speed");
    if (position.empty() || !position.isArray() || position.size() != 3)
        return (void)refused();
    if (!speed.empty() && !(speed.isArray() && speed.size() == 3))
        return (void)refused();
    if (speed.empty())
        c.result(c.object->moveAbsolutely(looseVector(position)));
    else
        c.result(c.object->moveAbsolutely(looseVector(position), looseVector(speed)));
}

void CPtzService::moveRelatively(Call& c)
{
    const Json::Value translation = paramValue(c.request, ".params.translation");
    const Json::Value speed = paramValue(c.request, ".params.speed");
    if (!filledArray(translation))
        return (void)refused();
    if (filledArray(speed))
        c.result(c.object->moveRelatively(looseVector(translation), looseVector(speed)));
    else
        c.result(c.object->moveRelatively(looseVector(translation)));
}

void CPtzService::moveDirectly(Call& c)
{
    const Json::Value screen = paramValue(c.request, ".params.screen");
    if (!filledArray(screen))
        return (void)refused();
    c.result(c.object->moveDirectly(looseVector(screen)));
}

void CPtzService::moveContinuously(Call& c)
{
    const Json::Value speed = paramValue(c.request, ".params.speed");
    if (!filledArray(speed))
        return (void)refused();
    const int timeout = paramInt(c.request, ".params.timeout", 0);
    const uint32_t seq = requestSeq(c.request);
    if (seq == kNoSeq)
        return c.result(c.object->moveContinuously(looseVector(speed), timeout));
    Json::Value stored(Json::objectValue);
    stored["method"] = "ptz.moveContinuously";
    stored["object"] = requestObjectId(c.request);
    stored["params"]["speed"] = speed;
    stored["params"]["timeout"] = timeout;
    c.result(RPCServer::ptzOrderBook().push(COrderBook::moves, this, seq, stored, true,
                                            [this](const Json::Value& r, const Memory::CPacket& d, bool s) {
                                                return execOrderedMove(r, d, s);
                                            }));
}

void CPtzService::stopMove(Call& c)
{
    const uint32_t seq = requestSeq(c.request);
    if (seq == kNoSeq)
        return c.result(c.object->stopMove());
    Json::Value stored(Json::objectValue);
    stored["method"] = "ptz.stopMove";
    stored["object"] = requestObjectId(c.request);
    c.result(RPCServer::ptzOrderBook().push(COrderBook::moves, this, seq, stored, false,
                                            [this](const Json::Value& r, const Memory::CPacket& d, bool s) {
                                                return execOrderedMove(r, d, s);
                                            }));
}

void CPtzService::start(Call& c)
{
    action(c, true);
}

void CPtzService::stop(Call& c)
{
    action(c, false);
}

void CPtzService::action(Call& c, bool isStart)
{
    const std::string code = paramString(c.request, ".params.code");
    const int args[4] = {paramInt(c.request, ".params.arg1", 0), paramInt(c.request, ".params.arg2", 0),
                         paramInt(c.request, ".params.arg3", 0), paramInt(c.request, ".params.arg4", 0)};
    const uint32_t seq = requestSeq(c.request);
    if (seq == kNoSeq) {
        const bool ok = isStart ? c.object->start(code.c_str(), args[0], args[1], args[2], args[3])
                                : c.object->stop(code.c_str(), args[0], args[1], args[2], args[3]);
        return c.result(ok);
    }
    Json::Value stored(Json::objectValue);
    stored["code"] = code;
    stored["arg1"] = args[0];
    stored["arg2"] = args[1];
    stored["arg3"] = args[2];
    stored["arg4"] = args[3];
    stored["object"] = requestObjectId(c.request);
    c.result(RPCServer::ptzOrderBook().push(COrderBook::actions, this, seq, stored, isStart,
                                            [this](const Json::Value& r, const Memory::CPacket& d, bool s) {
                                                return execOrderedAction(r, d, s);
                                            }));
}

bool CPtzService::execOrderedMove(const Json::Value& request, const Memory::CPacket&, bool)
{
    const Ptr ptz = objects().find(requestObjectId(request));
    if (!ptz)
        return false;
    const std::string method = paramString(request, ".method");
    if (method == "ptz.moveContinuously")
        return ptz->moveContinuously(looseVector(paramValue(request, ".params.speed")),
                                     paramInt(request, ".params.timeout", 0));
    if (method == "ptz.stopMove")
        return ptz->stopMove();
    return false;
}

bool CPtzService::execOrderedAction(const Json::Value& request, const Memory::CPacket&, bool isStart)
{
    const Ptr ptz = objects().find(requestObjectId(request));
    if (!ptz)
        return false;
    const std::string code = paramString(request, ".code");
    const int a1 = paramInt(request, ".arg1", 0), a2 = paramInt(request, ".arg2", 0);
    const int a3 = paramInt(request, ".arg3", 0), a4 = paramInt(request, ".arg4", 0);
    return isStart ? ptz->start(code.c_str(), a1, a2, a3, a4) : ptz->stop(code.c_str(), a1, a2, a3, a4);
}

void CPtzService::isMoving(Call& c)
{
    bool moving = false;
    if (!c.object->isMoving(moving))
        return;
    c.result(true);
    c.response["params"]["moving"] = moving;
}

void CPtzService::notSupported(Call& c)
{
    addressed(c.request);
}

void CPtzService::focusManually(Call& c)
{
    c.result(c.object->focusManually(paramFloat(c.request, ".params.change")));
}

void CPtzService::setIrisValue(Call& c)
{
    c.result(c.object->setIrisValue(paramFloat(c.request, ".params.value")));
}

void CPtzService::adjustIris(Call& c)
{
    c.result(c.object->adjustIris(paramFloat(c.request, ".params.change")));
}

void CPtzService::focusContinuously(Call& c)
{
    c.result(c.object->focusContinuously(paramFloat(c.request, ".params.speed"),
                                         paramInt(c.request, ".params.timeout", 0)));
}

void CPtzService::getMotorSteps(Call& c)
{
    PtzMotorSteps steps;
    if (!c.object->getMotorSteps(steps))
        return;
    c.result(true);
    Json::Value& list = c.response["params"]["steps"];
    list = Json::Value(Json::arrayValue);
    list.append(steps.x);
    list.append(steps.y);
    list.append(steps.z);
}

void CPtzService::setMotorSteps(Call& c)
{
    PtzMotorSteps steps;
    PtzVector speed;
    if (!strictSteps(paramValue(c.request, ".params.steps"), steps) ||
        !strictVector(paramValue(c.request, ".params.speed"), speed))
        return (void)refused();
    c.result(c.object->setMotorSteps(steps, speed));
}

void CPtzService::continueMoveDirectly(Call& c)
{
    const Json::Value detailValue = paramValue(c.request, ".params.screenDetail");
    PtzScreenDetail detail;
    detail.index = paramInt(detailValue, ".index", -1);
    detail.timeInterval = paramInt(detailValue, ".timeInterval", -1);
    detail.isLastScreen = getParam<bool>(detailValue, ".isLastScreen", false);
    PtzVector screen;
    if (detail.index == -1 || detail.timeInterval < 0 || !strictVector(paramValue(c.request, ".params.screen"), screen))
        return (void)refused();
    c.result(c.object->continueMoveDirectly(detail, screen));
}

void CPtzService::focusAbsolutely(Call& c)
{
    float value = 0, speed = 0;
    if (!focusBounds(c.request, value, speed))
        return (void)refused();
    c.result(c.object->focusAbsolutely(value, speed));
}

void CPtzService::focusRelatively(Call& c)
{
    float value = 0, speed = 0;
    if (!focusBounds(c.request, value, speed))
        return (void)refused();
    c.result(c.object->focusRelatively(value, speed));
}

void CPtzService::moveAutoPan(Call& c)
{
    PtzVector speed;
    if (!strictVector(paramValue(c.request, ".params.speed"), speed))
        return (void)refused();
    c.result(c.object->moveAutoPan(speed, paramInt(c.request, ".params.timeout", 0)));
}

void CPtzService::focusRegion(Call& c)
{
    c.result(c.object->focusRegion(paramValue(c.request, ".params")));
}

void CPtzService::getZoomValue(Call& c)
{
    int value = 0;
    if (!c.object->getZoomValue(value))
        return;
    c.result(true);
    c.response["params"]["value"] = value;
}

// Presets, tours, patterns, scans and limits.

void CPtzService::setPreset(Call& c)
{
    const int index = paramInt(c.request, ".params.index", 0);
    const std::string name = paramString(c.request, ".params.name");
    if (index < 1 || name.empty())
        return (void)refused();
    c.result(c.object->setPreset(index, name.c_str()));
}

void CPtzService::gotoPreset(Call& c)
{
    const int index = paramInt(c.request, ".params.index", 0);
    const Json::Value speed = paramValue(c.request, ".params.speed");
    if (index < 1 || (!speed.isNull() && speed.size() != 3))
        return (void)refused();
    if (speed.isNull())
        c.result(c.object->gotoPreset(index));
    else
        c.result(c.object->gotoPreset(index, looseVector(speed)));
}

void CPtzService::removePreset(Call& c)
{
    const int index = paramInt(c.request, ".params.index", -1);
    if (index < 0)
        return (void)refused();
    c.result(c.object->removePreset(index));
}

void CPtzService::setTour(Call& c)
{
    const int index = paramInt(c.request, ".params.index", 0);
    const std::string name = paramString(c.request, ".params.name");
    if (index < 1 || name.empty())
        return (void)refused();
    c.result(c.object->setTour(index, name.c_str()));
}

namespace {
// ".params.index" (default 0) that must not be negative.
bool indexParam(const Json::Value& request, int& index)
{
    index = getParam<int>(request, ".params.index", 0);
    return index >= 0 || refused();
}
} // namespace

void CPtzService::removeTour(Call& c)
{
    int index;
    if (indexParam(c.request, index))
        c.result(c.object->removeTour(index));
}

void CPtzService::addTourPoint(Call& c)
{
    const int index = paramInt(c.request, ".params.index", 0);
    const int point = paramInt(c.request, ".params.point", 0);
    const int preset = paramInt(c.request, ".params.presetIndex", 0);
    const int duration = paramInt(c.request, ".params.duration", 0);
    if (index < 0 || preset < 0 || duration < 0)
        return (void)refused();
    c.result(c.object->addTourPoint(index, point, preset, duration, paramFloat(c.request, ".params.speed")));
}

void CPtzService::removeTourPoint(Call& c)
{
    const int index = paramInt(c.request, ".params.index", 0);
    const int point = paramInt(c.request, ".params.point", 0);
    const int preset = paramInt(c.request, ".params.presetIndex", 0);
    if (index < 0 || preset < 1)
        return (void)refused();
    c.result(c.object->removeTourPoint(index, point, preset));
}

void CPtzService::getTourPoints(Call& c)
{
    int index;
    if (!indexParam(c.request, index))
        return;
    Json::Value& points = c.out("points");
    c.result(c.object->getTourPoints(index, points));
}

void CPtzService::startTour(Call& c)
{
    int index;
    if (indexParam(c.request, index))
        c.result(c.object->startTour(index));
}

void CPtzService::stopTour(Call& c)
{
    int index;
    if (indexParam(c.request, index))
        c.result(c.object->stopTour(index));
}

void CPtzService::startPatternRecord(Call& c)
{
    int index;
    if (!indexParam(c.request, index))
        return;
    const std::string name = paramString(c.request, ".params.name");
    if (name.empty())
        return (void)refused();
    c.result(c.object->startPatternRecord(index, name.c_str()));
}

void CPtzService::stopPatternRecord(Call& c)
{
    int index;
    if (indexParam(c.request, index))
        c.result(c.object->stopPatternRecord(index));
}

void CPtzService::removePattern(Call& c)
{
    int index;
    if (indexParam(c.request, index))
        c.result(c.object->removePattern(index));
}

void CPtzService::startPatternReplay(Call& c)
{
    int index;
    if (indexParam(c.request, index))
        c.result(c.object->startPatternReplay(index));
}

void CPtzService::stopPatternReplay(Call& c)
{
    int index;
    if (indexParam(c.request, index))
        c.result(c.object->stopPatternReplay(index));
}

void CPtzService::menuControl(Call& c)
{
    std::string key;
    if (RPCServer::requiredString(c.request, ".params.key", key))
        c.result(c.object->menuControl(key.c_str()));
}

void CPtzService::auxControl(Call& c)
{
    std::string function;
    if (RPCServer::requiredString(c.request, ".params.function", function))
        c.result(c.object->auxControl(function.c_str(), getParam<bool>(c.request, ".params.open", false)));
}

void CPtzService::setScanLimit(Call& c)
{
    const int index = paramInt(c.request, ".params.index", -1);
    const std::string mode = paramString(c.request, ".params.limitMode");
    if (index == -1 || (mode != "Left" && mode != "Right"))
        return (void)refused();
    c.result(c.object->setScanLimit(index, mode == "Left" ? 0 : 1));
}

void CPtzService::startScan(Call& c)
{
    const int index = paramInt(c.request, ".params.index", -1);
    const int speed = paramInt(c.request, ".params.speed", -1);
    if (index == -1 || speed < 0)
        return (void)refused();
    c.result(c.object->startScan(index, speed));
}

void CPtzService::stopScan(Call& c)
{
    const int index = paramInt(c.request, ".params.index", -1);
    if (index == -1)
        return (void)refused();
    c.result(c.object->stopScan(index));
}

namespace {
// ".params.type" within 0..5.
bool limitType(const Json::Value& request, int& type)
{
    type = getParam<int>(request, ".params.type", -1);
    return (type >= 0 && type <= 5) || refused();
}
} // namespace

void CPtzService::markLimit(Call& c)
{
    int type;
    if (limitType(c.request, type))
        c.result(c.object->markLimit(type));
}

void CPtzService::gotoLimit(Call& c)
{
    int type;
    if (limitType(c.request, type))
        c.result(c.object->gotoLimit(type));
}

void CPtzService::enableLimit(Call& c)
{
    c.result(c.object->enableLimit(getParam<bool>(c.request, ".params.enable", false)));
}

void CPtzService::setViewRange(Call& c)
{
    const Json::Value range = paramValue(c.request, ".params.viewRange");
    if (range.empty() || !range.isObject())
        return (void)refused();
    c.result(c.object->setViewRange(range));
}

void CPtzService::setDirection(Call& c)
{
    const std::string direction = paramString(c.request, ".params.direction");
    if (direction != "East" && direction != "South" && direction != "West" && direction != "North")
        return (void)refused();
    c.result(c.object->setDirection(direction.c_str()));
}

void CPtzService::getStartupStatus(Call& c)
{
    std::string status;
    if (!c.object->getStartupStatus(status))
        return;
    c.result(true);
    c.response["params"]["status"] = status;
}

namespace {
// ".params.type" a non-empty text and ".params.id" 1 or more.
bool planParams(const Json::Value& request, std::string& type, int& id)
{
    type = getParam<std::string>(request, ".params.type", std::string());
    id = getParam<int>(request, ".params.id", 0);
    return (!type.empty() && id >= 1) || refused();
}
} // namespace

void CPtzService::setStatisticPlan(Call& c)
{
    std::string type;
    int id;
    if (planParams(c.request, type, id))
        c.result(c.object->setStatisticPlan(type.c_str(), id));
}

void CPtzService::gotoStatisticPlan(Call& c)
{
    std::string type;
    int id;
    if (planParams(c.request, type, id))
        c.result(c.object->gotoStatisticPlan(type.c_str(), id));
}

void CPtzService::addSoftTourPoint(Call& c)
{
    const int index = paramInt(c.request, ".params.index", 0);
    const int point = paramInt(c.request, ".params.point", 0);
    const int preset = paramInt(c.request, ".params.presetIndex", 0);
    const int duration = paramInt(c.request, ".params.duration", 0);
    if (index == 0 || point == 0 || preset == 0 || duration == 0)
        return (void)refused();
    c.result(c.object->addSoftTourPoint(index, point, preset, duration, paramFloat(c.request, ".params.speed")));
}

// Notifications.

int CPtzService::requestChannel(const Json::Value& request)
{
    const uint32_t id = requestObjectId(request);
    if (id != 0)
        return objectChannel(id);
    return paramInt(request, ".params.channel", -1);
}

void CPtzService::subscribe(Call& c, const Kind& kind, int channel, bool needProc)
{
    const uint32_t proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    const int id = paramInt(c.request, ".id", 0);
    if (channel < 0 || (needProc && (proc == 0 || id == 0)))
        return (void)refused();
    Events& events = this->*kind.events;
    IPtz* ptz = c.object.get();
    const int32_t sid =
        events.attach(channel, I::EventProcFn(kind.attach, ptz), I::EventProcFn(kind.detach, ptz), c.object);
    if (sid == -1)
        return;
    events.bindProc(sid, proc, id);
    c.result(true);
}

void CPtzService::unsubscribe(Call& c, const Kind& kind, int channel, bool needProc)
{
    const uint32_t proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    if (channel < 0 || (needProc && proc == 0))
        return (void)refused();
    Events& events = this->*kind.events;
    const int32_t sid = events.detach(channel, I::EventProcFn(kind.detach, c.object.get()));
    if (sid == -1)
        return;
    events.unbindProc(sid, proc);
    c.result(true);
}

void CPtzService::attachStatusProc(Call& c)
{
    subscribe(c, kindOf(0), objectChannel(requestObjectId(c.request)), false);
}

void CPtzService::detachStatusProc(Call& c)
{
    unsubscribe(c, kindOf(0), objectChannel(requestObjectId(c.request)), false);
}

void CPtzService::attachViewRangeStatus(Call& c)
{
    subscribe(c, kindOf(1), requestChannel(c.request), true);
}

void CPtzService::detachViewRangeStatus(Call& c)
{
    unsubscribe(c, kindOf(1), requestChannel(c.request), true);
}

void CPtzService::attachWeatherInfo(Call& c)
{
    subscribe(c, kindOf(2), requestChannel(c.request), true);
}

void CPtzService::detachWeatherInfo(Call& c)
{
    unsubscribe(c, kindOf(2), requestChannel(c.request), true);
}

const S::Kind& CPtzService::kindOf(int which)
{
    static const S::Kind kinds[] = {
        {&S::m_status, &I::attachStatusProc, &I::detachStatusProc},
        {&S::m_viewRange, &I::attachViewRangeStatus, &I::detachViewRangeStatus},
        {&S::m_weather, &I::attachWeatherInfo, &I::detachWeatherInfo},
    };
    return kinds[which];
}

void CPtzService::dispatch(Events& events, int channel, const char* method, const char* member,
                           const Json::Value& value)
{
    Json::Value targets;
    if (!events.getTargets(channel, targets, Events::KeyPredicate()) || !targets.isArray())
        return;
    for (Json::Value& target : targets) {
        target["method"] = method;
        target["params"][member] = value;
        Notify(target, nullptr, 1);
    }
}

void CPtzService::onPtzStatus(int channel, const Json::Value& status)
{
    dispatch(m_status, channel, "client.notifyPtzStream", "status", status);
}

void CPtzService::onViewRangeStatus(int channel, const Json::Value& status)
{
    dispatch(m_viewRange, channel, "client.notifyViewRangeStream", "status", status);
}

void CPtzService::onWeatherInfo(int channel, const Json::Value& info)
{
    dispatch(m_weather, channel, "client.notifyWeatherInfo", "info", info);
}

} // namespace CommSvr
} // namespace Comm
} // namespace Zolva
