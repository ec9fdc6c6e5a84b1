#include "rpcserver/media/DevVideoOutputService.h"

#include <string>

#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

using RPCServer::Select;
using RPCServer::getParam;
using RPCServer::invalidParam;

namespace {

constexpr char kCaps[] = "caps";
constexpr char kModeTable[] = "modeTable";

typedef CDevVideoOutputService S;

// An unknown object and a bad parameter give the same 0x10070003, so the
// object is looked up before the parameters are read.
const S::Row kMethods[] = {
    {"devVideoOutput.factory.instance", Select::none, &S::stdFactoryInstance},
    {"devVideoOutput.destroy", Select::object, &S::stdDestroy},
    {"devVideoOutput.factory.getCollect", Select::none, &S::stdGetCollect},
    {"devVideoOutput.enumModes", Select::object, &S::stdFill<&IDevVideoOut::enumModes, kModeTable>},
    {"devVideoOutput.getCaps", Select::object, &S::stdFill<&IDevVideoOut::getCaps, kCaps>},
    {"devVideoOutput.setMargin", Select::object, &S::setMargin},
    {"devVideoOutput.setColor", Select::object, &S::setColor},
    {"devVideoOutput.setBackgroundColor", Select::object, &S::setBackgroundColor},
    {"devVideoOutput.setSize", Select::object, &S::setSize},
    {"devVideoOutput.setAdapter", Select::object, &S::setAdapter},
    {"devVideoOutput.getAdapter", Select::object, &S::getAdapter},
    {"devVideoOutput.layout", Select::object, &S::layout},
    {"devVideoOutput.setHotPlugMode", Select::object, &S::setHotPlugMode},
    {"devVideoOutput.enableLayer", Select::object, &S::enableLayer},
    {"devVideoOutput.getBindType", Select::object, &S::getBindType},
    {"devVideoOutput.isMonitorConnected", Select::object, &S::isMonitorConnected},
    {"devVideoOutput.listMethod", Select::none, &S::stdListMethod},
};

const char* const kAdapters[] = {"AUTO", "VGA", "TV", "DVI", "HDMI"};
const char* const kBindTypes[] = {"VGA", "HDMI", "HDMI/VGA"};

template <size_t N>
Json::Value nameOf(const char* const (&table)[N], int value)
{
    if (value < 0 || static_cast<size_t>(value) >= N)
        return Json::Value();
    return Json::Value(table[value]);
}

// Exactly four integers or booleans (a null value is an empty array).
bool readRect(const Json::Value& v, IDevVideoOut::Rect& rect)
{
    if (!(v.isArray() || v.isNull()) || v.size() != 4)
        return false;
    int values[4];
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        if (!Utils::jsonIsIntegral(v[i]))
            return false;
        values[i] = static_cast<int32_t>(Utils::jsonToWidth(v[i], 32));
    }
    rect = {values[0], values[1], values[2], values[3]};
    return true;
}

// An array of exactly `n` elements, whatever their types.
bool arrayOf(const Json::Value& v, Json::ArrayIndex n)
{
    return v.isArray() && v.size() == n;
}

} // namespace

CDevVideoOutputService::CDevVideoOutputService() : TRpcService(kMethods) {}

void CDevVideoOutputService::setMargin(Call& c)
{
    IDevVideoOut::Rect rect{};
    if (!readRect(getParam<Json::Value>(c.request, ".params.Rect", Json::Value()), rect)) {
        invalidParam();
        return;
    }
    c.result(c.object->setMargin(rect));
}

void CDevVideoOutputService::setColor(Call& c)
{
    // "birghtness" is the member's name on the wire.
    const int brightness = getParam<int>(c.request, ".params.birghtness", 0);
    const int contrast = getParam<int>(c.request, ".params.contrast", 0);
    const int saturation = getParam<int>(c.request, ".params.saturation", 0);
    const int hue = getParam<int>(c.request, ".params.hue", 0);
    if (brightness < 0 || contrast < 0 || saturation < 0 || hue < 0) {
        invalidParam();
        return;
    }
    c.result(c.object->setColor(brightness, contrast, saturation, hue));
}

void CDevVideoOutputService::setBackgroundColor(Call& c)
{
    const Json::Value color = getParam<Json::Value>(c.request, ".params.color", Json::Value());
    if (!arrayOf(color, 4)) {
        invalidParam();
        return;
    }
    // Each element's low 8 bits, as the library reads an unsigned number.
    IDevVideoOut::Color value{};
    for (Json::ArrayIndex i = 0; i < 4; ++i)
        value.value[i] = static_cast<uint8_t>(Utils::jsonToWidth(color[i], 8));
    c.result(c.object->setBackgroundColor(value));
}

void CDevVideoOutputService::setSize(Call& c)
{
    const Json::Value size = getParam<Json::Value>(c.request, ".params.size", Json::Value());
    if (!arrayOf(size, 2)) {
        invalidParam();
        return;
    }
    const IDevVideoOut::Size value{static_cast<int32_t>(Utils::jsonToWidth(size[0], 32)),
                                   static_cast<int32_t>(Utils::jsonToWidth(size[1], 32))};
    c.result(c.object->setSize(value));
}

void CDevVideoOutputService::setAdapter(Call& c)
{
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.adapter", name))
        return;
    int value = 0;
    for (int i = 0; i < 5; ++i) {
        if (name == kAdapters[i]) {
            value = i;
            break;
        }
    }
    c.result(c.object->setAdapter(value));
}

void CDevVideoOutputService::getAdapter(Call& c)
{
    int value = 0;
    if (!c.object->getAdapter(value))
        return;
    c.result(true);
    // Beside "result", not in "params".
    c.response["adapter"] = nameOf(kAdapters, value);
}

void CDevVideoOutputService::layout(Call& c)
{
    const unsigned int surface = getParam<unsigned int>(c.request, ".params.surface", 0u);
    const bool enable = getParam<bool>(c.request, ".params.enable", false);
    const int zorder = getParam<int>(c.request, ".params.zorder", 0);
    IDevVideoOut::Rect src{}, dest{};
    if (!readRect(getParam<Json::Value>(c.request, ".params.src", Json::Value()), src) ||
        !readRect(getParam<Json::Value>(c.request, ".params.dest", Json::Value()), dest)) {
        invalidParam();
        return;
    }
    c.result(c.object->layout(surface, enable, src, dest, zorder));
}

void CDevVideoOutputService::setHotPlugMode(Call& c)
{
    std::string mode;
    if (RPCServer::requiredString(c.request, ".params.mode", mode))
        c.result(c.object->setHotPlugMode(mode.c_str()));
}

void CDevVideoOutputService::enableLayer(Call& c)
{
    const int layer = getParam<int>(c.request, ".params.layer", 0);
    const bool enable = getParam<bool>(c.request, ".params.enable", false);
    c.result(c.object->enableLayer(layer, enable));
}

void CDevVideoOutputService::getBindType(Call& c)
{
    int value = 0;
    if (!c.object->getBindType(value))
        return;
    c.result(true);
    c.response["params"]["type"] = nameOf(kBindTypes, value);
}

void CDevVideoOutputService::isMonitorConnected(Call& c)
{
    bool connected = false;
    if (!c.object->isMonitorConnected(connected))
        return;
    c.result(true);
    c.response["params"]["isConnected"] = connected;
}

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
