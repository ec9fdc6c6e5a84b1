#include "rpcserver/media/DevVideoInputService.h"

#include <string>

namespace Zolva {
namespace Media {
namespace MediaSvr {

using RPCServer::Select;
using RPCServer::getParam;
using RPCServer::invalidParam;
using RPCServer::narrowToFloat;

namespace {

constexpr char kCaps[] = "caps";
constexpr char kStatus[] = "status";
constexpr char kInfo[] = "info";
constexpr char kType[] = "type";

// A rectangle: an array (null counting as empty) of exactly four integers
// or booleans.
bool readRect(const Json::Value& v, IDevVideoIn::Rect& rect)
{
    if (!v.isArray() || v.size() != 4)
        return false;
    int values[4];
    for (Json::ArrayIndex i = 0; i < 4; ++i)
        if (!RPCServer::Detail::convertParam(v[i], values[i]))
            return false;
    rect = {values[0], values[1], values[2], values[3]};
    return true;
}

// A colour: an array of exactly four integers or booleans of 0..255.
bool readColor(const Json::Value& v, IDevVideoIn::Color& color)
{
    if (!v.isArray() || v.size() != 4)
        return false;
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        int value = -1;
        if (!RPCServer::Detail::convertParam(v[i], value) || value < 0 || value > 255)
            return false;
        color.value[i] = static_cast<uint8_t>(value);
    }
    return true;
}

void appendRect(Json::Value& out, const IDevVideoIn::Rect& rect)
{
    out = Json::Value(Json::arrayValue);
    for (int value : {rect.left, rect.top, rect.right, rect.bottom})
        out.append(value);
}

bool isNonEmptyObject(const Json::Value& v)
{
    return v.isObject() && !v.empty();
}

bool inRange(double value, double low, double high)
{
    return value >= low && value <= high;
}

} // namespace

template <bool (IDevVideoIn::*Op)()>
void CDevVideoInputService::call(Call& c)
{
    c.result((c.object.operator->()->*Op)());
}

template <bool (IDevVideoIn::*Op)(Json::Value&), const char* Key>
void CDevVideoInputService::fill(Call& c)
{
    Json::Value& out = c.out(Key);
    c.result((c.object.operator->()->*Op)(out));
}

template <bool (IDevVideoIn::*Op)(int&), const char* Key>
void CDevVideoInputService::value(Call& c)
{
    int v = 0;
    if (!(c.object.operator->()->*Op)(v))
        return;
    c.response["params"][Key] = v;
    c.result(true);
}

template <bool (IDevVideoIn::*Op)(int&)>
void CDevVideoInputService::count(Call& c)
{
    int n = 0;
    const bool ok = (c.object.operator->()->*Op)(n);
    c.response["params"]["count"] = n;
    c.result(ok);
}

namespace {

typedef CDevVideoInputService S;

const S::Row kMethods[] = {
    {"devVideoInput.factory.instance", Select::none, &S::stdFactoryInstance},
    {"devVideoInput.destroy", Select::objectOrAbsent, &S::stdDestroy},
    {"devVideoInput.factory.getCollect", Select::none, &S::stdGetCollect},
    {"devVideoInput.getMaxSize", Select::objectOrAbsent, &S::getMaxSize},
    {"devVideoInput.getCaps", Select::objectOrChannel, &S::fill<&IDevVideoIn::getCaps, kCaps>},
    {"devVideoInput.autoFocus", Select::objectOrChannel, &S::call<&IDevVideoIn::autoFocus>},
    {"devVideoInput.getFocusStatus", Select::objectOrChannel, &S::fill<&IDevVideoIn::getFocusStatus, kStatus>},
    {"devVideoInput.adjustFocus", Select::objectOrChannel, &S::adjustFocus},
    {"devVideoInput.getCoverType", Select::objectOrAbsent, &S::value<&IDevVideoIn::getCoverType, kType>},
    {"devVideoInput.getCapsEx", Select::objectOrChannel, &S::getCapsEx},
    {"devVideoInput.resetEQ", Select::objectOrChannel, &S::call<&IDevVideoIn::resetEQ>},
    {"devVideoInput.autoSetMargin", Select::objectOrChannel, &S::call<&IDevVideoIn::autoSetMargin>},
    {"devVideoInput.getVideoInStatus", Select::objectOrChannel, &S::fill<&IDevVideoIn::getVideoInStatus, kStatus>},
    {"devVideoInput.testSyncPhaseBright", Select::objectOrAbsent, &S::testSyncPhaseBright},
    {"devVideoInput.cancelTestSyncPhaseBright", Select::objectOrAbsent,
     &S::call<&IDevVideoIn::cancelTestSyncPhaseBright>},
    {"devVideoInput.adjustFocusContinuously", Select::objectOrChannel, &S::adjustFocusContinuously},
    {"devVideoInput.listMethod", Select::none, &S::stdListMethod},
    {"devVideoInput.setColor", Select::objectOrAbsent, &S::setColor},
    {"devVideoInput.getMaxFrameRate", Select::objectOrAbsent, &S::getMaxFrameRate},
    {"devVideoInput.getCoverCount", Select::objectOrAbsent, &S::count<&IDevVideoIn::getCoverCount>},
    {"devVideoInput.getTitleCount", Select::objectOrAbsent, &S::count<&IDevVideoIn::getTitleCount>},
    {"devVideoInput.setCover", Select::objectOrAbsent, &S::setCover},
    {"devVideoInput.setBackgroundColor", Select::objectOrAbsent, &S::setBackgroundColor},
    {"devVideoInput.ptz", Select::objectOrAbsent, &S::ptz},
    {"devVideoInput.getCurrentWindow", Select::objectOrAbsent, &S::getCurrentWindow},
    {"devVideoInput.setCurrentWindow", Select::objectOrAbsent, &S::setCurrentWindow},
    {"devVideoInput.enableAutoIris", Select::objectOrAbsent, &S::enableAutoIris},
    {"devVideoInput.adjustIris", Select::objectOrAbsent, &S::adjustIris},
    {"devVideoInput.generateStrobe", Select::objectOrAbsent, &S::call<&IDevVideoIn::generateStrobe>},
    {"devVideoInput.setTempVideoInOptions", Select::objectOrAbsent, &S::nothing},
    {"devVideoInput.getTempVideoInOptions", Select::objectOrAbsent, &S::nothing},
    {"devVideoInput.restoreVideoInOptions", Select::objectOrAbsent, &S::nothing},
    {"devVideoInput.focusRegion", Select::objectOrChannel, &S::focusRegion},
    {"devVideoInput.stopAutoFocus", Select::objectOrChannel, &S::call<&IDevVideoIn::stopAutoFocus>},
    {"devVideoInput.getSyncPhaseInfo", Select::objectOrAbsent, &S::nothing},
    {"devVideoInput.setFishEyeEPtz", Select::objectOrChannel, &S::setFishEyeEPtz},
    {"devVideoInput.getFishEyeWinInfo", Select::objectOrChannel, &S::getFishEyeWinInfo},
    {"devVideoInput.setVideoSource", Select::objectOrChannel, &S::setVideoSource},
    {"devVideoInput.getVideoSource", Select::objectOrChannel, &S::fill<&IDevVideoIn::getVideoSource, kInfo>},
    {"devVideoInput.getDenoiseInfo", Select::objectOrChannel, &S::getDenoiseInfo},
    {"devVideoInput.getExternalSyncState", Select::objectOrAbsent,
     &S::value<&IDevVideoIn::getExternalSyncState, kStatus>},
    {"devVideoInput.setFishEyeOverlay", Select::objectOrChannel, &S::setFishEyeOverlay},
    {"devVideoInput.resetFocusOptions", Select::objectOrAbsent, &S::call<&IDevVideoIn::resetFocusOptions>},
};

} // namespace

CDevVideoInputService::CDevVideoInputService() : TRpcService(kMethods) {}

void CDevVideoInputService::nothing(Call&)
{
    // These methods have no operation behind them on any device of the
    // family; the reply carries the error that was current.
}

void CDevVideoInputService::getMaxSize(Call& c)
{
    IDevVideoIn::Size size{};
    if (!c.object->getMaxSize(size))
        return;
    c.response["params"]["width"] = size.width;
    c.response["params"]["hight"] = size.height;
    c.result(true);
}

void CDevVideoInputService::adjustFocus(Call& c)
{
    const double focus = getParam<double>(c.request, ".params.focus", 0.0);
    const double zoom = getParam<double>(c.request, ".params.zoom", 0.0);
    c.result(c.object->adjustFocus(narrowToFloat(focus), narrowToFloat(zoom)));
}

void CDevVideoInputService::getCapsEx(Call& c)
{
    const std::string name = getParam<std::string>(c.request, ".params.Name", "");
    Json::Value& caps = c.out(kCaps);
    c.result(c.object->getCapsEx(name.c_str(), caps));
}

void CDevVideoInputService::testSyncPhaseBright(Call& c)
{
    int low = 0;
    int high = 0;
    if (!c.object->testSyncPhaseBright(low, high))
        return;
    c.response["params"]["minBrightnessPhase"] = low;
    c.response["params"]["maxBrightnessPhase"] = high;
    c.result(true);
}

void CDevVideoInputService::adjustFocusContinuously(Call& c)
{
    const double focus = getParam<double>(c.request, ".params.focus", 0.0);
    const double zoom = getParam<double>(c.request, ".params.zoom", 0.0);
    if (!inRange(focus, -1.0, 1.0) || !inRange(zoom, -1.0, 1.0)) {
        invalidParam();
        return;
    }
    c.result(c.object->adjustFocusContinuously(narrowToFloat(focus), narrowToFloat(zoom)));
}

void CDevVideoInputService::setColor(Call& c)
{
    int values[4];
    const char* const paths[4] = {".params.brightness", ".params.contrast", ".params.saturation", ".params.hue"};
    for (int i = 0; i < 4; ++i) {
        values[i] = getParam<int>(c.request, paths[i], -1);
        if (values[i] < 0 || values[i] > 100) {
            invalidParam();
            return;
        }
    }
    c.result(c.object->setColor(values[0], values[1], values[2], values[3]));
}

void CDevVideoInputService::getMaxFrameRate(Call& c)
{
    const int width = getParam<int>(c.request, ".params.width", -1);
    const int height = getParam<int>(c.request, ".params.height", -1);
    if (width < 0 || height < 0) {
        invalidParam();
        return;
    }
    float fps = 0;
    if (!c.object->getMaxFrameRate(width, height, fps))
        return;
    c.response["params"]["fps"] = static_cast<double>(fps);
    c.result(true);
}

void CDevVideoInputService::setCover(Call& c)
{
    const Json::Value rectValue = getParam<Json::Value>(c.request, ".params.rect", Json::Value());
    const Json::Value colorValue = getParam<Json::Value>(c.request, ".params.color", Json::Value());
    const int index = getParam<int>(c.request, ".params.index", -1);
    const bool enable = getParam<bool>(c.request, ".params.enable", false);
    IDevVideoIn::Rect rect{};
    IDevVideoIn::Color color{};
    if (index == -1 || !readColor(colorValue, color) || !readRect(rectValue, rect)) {
        invalidParam();
        return;
    }
    c.result(c.object->setCover(index, enable, rect, color));
}

void CDevVideoInputService::setBackgroundColor(Call& c)
{
    IDevVideoIn::Color color{};
    if (!readColor(getParam<Json::Value>(c.request, ".params.color", Json::Value()), color)) {
        invalidParam();
        return;
    }
    c.result(c.object->setBackgroundColor(color));
}

void CDevVideoInputService::ptz(Call& c)
{
    const int pan = getParam<int>(c.request, ".params.pan", 0);
    // The protocol spells the tilt so.
    const int tilt = getParam<int>(c.request, ".params.tilte", 0);
    const double zoom = getParam<double>(c.request, ".params.zoom", 0.0);
    if (!(zoom > 0.0)) {
        invalidParam();
        return;
    }
    c.result(c.object->ptz(pan, tilt, narrowToFloat(zoom)));
}

void CDevVideoInputService::getCurrentWindow(Call& c)
{
    IDevVideoIn::Rect rect{};
    if (!c.object->getCurrentWindow(rect))
        return;
    appendRect(c.response["params"]["rect"], rect);
    c.result(true);
}

void CDevVideoInputService::setCurrentWindow(Call& c)
{
    IDevVideoIn::Rect rect{};
    if (!readRect(getParam<Json::Value>(c.request, ".params.rect", Json::Value()), rect)) {
        invalidParam();
        return;
    }
    c.result(c.object->setCurrentWindow(rect));
}

void CDevVideoInputService::enableAutoIris(Call& c)
{
    c.result(c.object->enableAutoIris(getParam<bool>(c.request, ".params.enable", false)));
}

void CDevVideoInputService::adjustIris(Call& c)
{
    const int open = getParam<int>(c.request, ".params.open", 0);
    if (open < -4096 || open > 4096) {
        invalidParam();
        return;
    }
    c.result(c.object->adjustIris(open));
}

void CDevVideoInputService::focusRegion(Call& c)
{
    const std::string mode = getParam<std::string>(c.request, ".params.mode", "");
    const Json::Value rect = getParam<Json::Value>(c.request, ".params.rect", Json::Value());
    c.result(c.object->focusRegion(mode.c_str(), rect));
}

void CDevVideoInputService::setFishEyeEPtz(Call& c)
{
    const Json::Value params = getParam<Json::Value>(c.request, ".params", Json::Value());
    if (!isNonEmptyObject(params)) {
        invalidParam();
        return;
    }
    c.result(c.object->setFishEyeEPtz(params));
}

void CDevVideoInputService::getFishEyeWinInfo(Call& c)
{
    const Json::Value windows = getParam<Json::Value>(c.request, ".params.winIdSet", Json::Value());
    if (!windows.isArray() || windows.empty()) {
        invalidParam();
        return;
    }
    Json::Value& info = c.out("winInfo");
    c.result(c.object->getFishEyeWinInfo(windows, info));
}

void CDevVideoInputService::setVideoSource(Call& c)
{
    c.result(c.object->setVideoSource(getParam<Json::Value>(c.request, ".params.info", Json::Value())));
}

void CDevVideoInputService::getDenoiseInfo(Call& c)
{
    const Json::Value condition = getParam<Json::Value>(c.request, ".params.condition", Json::Value());
    if (!isNonEmptyObject(condition)) {
        invalidParam();
        return;
    }
    Json::Value& info = c.out(kInfo);
    c.result(c.object->getDenoiseInfo(condition, info));
}

void CDevVideoInputService::setFishEyeOverlay(Call& c)
{
    IDevVideoIn::Rect region{};
    if (!c.object->setFishEyeOverlay(getParam<bool>(c.request, ".params.enable", false), region))
        return;
    appendRect(c.response["params"]["region"], region);
    c.result(true);
}

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
