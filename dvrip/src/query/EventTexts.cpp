#include "dvrip/src/query/EventTexts.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include <json/value.h>

#include "app/local/ILogicDeviceManager.h"
#include "dvrip/src/alarm/AppEventCenter.h"
#include "dvrip/src/core/DvripLog.h"
#include "infra/component/Component.h"
#include "infra/infra3/Time.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Query {

namespace {

using Utils::jsonMember;

bool isInteger(const Json::Value& v)
{
    return v.type() == Json::intValue || v.type() == Json::uintValue;
}

// The integer part of a real; values outside int (and NaN) are held at the
// nearer end (0 for NaN) instead of being converted out of range.
int truncated(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int asUnsigned(const Json::Value& v)
{
    return static_cast<int>(Utils::jsonToUInt(v));
}

// "UTC" seconds as local time in the pattern yyyy-MM-dd-HH-mm-ss, or with a
// blank and colons between date and time.
std::string utcText(const Json::Value& utc, bool plain)
{
    Infra::CTime t;
    t.breakTime(Utils::jsonToUInt(utc));
    char text[32];
    std::snprintf(text, sizeof text, plain ? "%04d-%02d-%02d %02d:%02d:%02d" : "%04d-%02d-%02d-%02d-%02d-%02d",
                  t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

template <class... Args>
std::string formatted(const char* format, Args... args)
{
    int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<size_t>(n));
    return out;
}

// A string member looked up in the IPv4 object, the IPv6 object and the
// device itself, in this order.
std::string addressMember(const Json::Value& device, const char* name)
{
    for (const char* where : {"IPv4Address", "IPv6Address"}) {
        const Json::Value& m = jsonMember(jsonMember(device, where), name);
        if (m.isString())
            return m.asString();
    }
    return Utils::jsonGetString(device, name);
}

// Degrees, minutes and seconds as millionths of a degree from the bottom of
// the range (-90 or -180).
double coordinate(const Json::Value& dms, int offset)
{
    double degrees = Utils::jsonToInt(Utils::jsonIndex(dms, 0));
    return (degrees + offset + Utils::jsonToInt(Utils::jsonIndex(dms, 1)) / 60.0 +
            Utils::jsonToDouble(Utils::jsonIndex(dms, 2)) / 3600.0) *
           1000000.0;
}

}  // namespace

bool isEventCode(int code)
{
    if (code == 23 || code == 29)
        return true;
    static const char* const kNames[] = {
        "AlarmLocal",     "VideoMotion",     "VideoLoss",     "VideoBlind", "StorageLowSpace", "StorageFailure",
        "HddNumberError", "StorageNotExist", "AlarmExtended", "NetMonitorAbort", "AlarmIPC",    "GPS",
        "Comm",           "CoilFault",       "TrafficJam",    "TrafficIdle", "FlashLightFault", "TrafficSuspiciousCar"};
    for (const char* name : kNames) {
        if (CAppEventCenter::codeOfName(name) == code)
            return true;
    }
    return false;
}

std::string eventTimeLine()
{
    Infra::CTime now = Infra::CTime::getCurrentTime();
    return formatted("Time:%d-%d-%d %2d:%2d:%2d\r\n", now.year, now.month, now.day, now.hour, now.minute,
                     now.second);
}

std::string storageEventText(bool stop)
{
    return std::string(stop ? "Action:Stop\r\n" : "Action:Start\r\n") + eventTimeLine();
}

bool trafficEventText(int code, const Json::Value& data, int state, std::string& text)
{
    auto integers = [&data](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (!isInteger(jsonMember(data, name)))
                return false;
        }
        return true;
    };
    switch (code) {
    case 25:
        if (!jsonMember(data, "DevID").isArray() || !integers({"Lane", "UTC"})) {
            DVRIP_WARN("%s:%d,formatCoilFaultEventInfo is failed!\n", __FILE__, __LINE__);
            return false;
        }
        text = formatted("DriveWayID:%d\r\nTime:%s\r\nWindingID:%d\r\nState:%d\r\n\r\n", asUnsigned(data["Lane"]),
                         utcText(data["UTC"], false).c_str(), asUnsigned(Utils::jsonIndex(data["DevID"], 0)), state);
        return true;
    case 26:
        if (data.isNull() || !integers({"CongestionLevel", "Lane", "UTC"})) {
            DVRIP_WARN("%s:%d,formatTrafficJamEventInfo is failed!\n", __FILE__, __LINE__);
            return false;
        }
        text = formatted("DriveWayID:%d\r\nTime:%s\r\nCongestionLevel:%d\r\nState:%d\r\n\r\n",
                         asUnsigned(data["Lane"]), utcText(data["UTC"], false).c_str(),
                         asUnsigned(data["CongestionLevel"]), state);
        return true;
    case 27:
    case 28:
        if (data.isNull() || !integers({"Lane", "UTC"})) {
            DVRIP_WARN("%s:%d,formatTrafficidleEventInfo is failed!\n", __FILE__, __LINE__);
            return false;
        }
        text = formatted("DriveWayID:%d\r\nTime:%s\r\nState:%d\r\n\r\n", asUnsigned(data["Lane"]),
                         utcText(data["UTC"], false).c_str(), state);
        return true;
    case 43: {
        const Json::Value& plate = jsonMember(jsonMember(data, "CarInfo"), "PlateNumber");
        if (data.isNull() || !plate.isString()) {
            DVRIP_WARN("%s:%d,formatAlarmBlackListEventInfo is failed!\n", __FILE__, __LINE__);
            return false;
        }
        const Json::Value& utc = jsonMember(data, "UTC");
        text = formatted("PlateNumber:%s\r\nTime:%s\r\n\r\n", plate.asString().c_str(),
                         utcText(isInteger(utc) ? utc : Json::Value(0), true).c_str());
        return true;
    }
    default:
        return false;
    }
}

std::string netMonitorText(int action, int channel, const Json::Value* data)
{
    std::string address;
    Component::TComPtr<DeviceManager::ILogicDeviceManager> devices =
        Component::getLocalInstance<DeviceManager::ILogicDeviceManager>();
    Json::Value info;
    if (devices && devices->getChannelInfo(channel, info))
        address = Utils::jsonToText(Utils::jsonPath(info, "DeviceInfo.Address"));
    std::string text = action != 0 ? "Action:Stop\r\n" : "Action:Start\r\n";
    text += eventTimeLine();
    text += formatted("Channel:%d\r\n", channel + 1);
    text += "IPAddress:" + address + "\r\n";
    if (data != nullptr && isInteger(jsonMember(*data, "Error")))
        text += formatted("Error:%d\r\n", Utils::jsonToInt((*data)["Error"]));
    text += "\r\n";
    return text;
}

std::string positionText(const Json::Value& data)
{
    const Json::Value& time = jsonMember(data, "Time");
    auto at = [&time](int i) { return Utils::jsonToInt(Utils::jsonIndex(time, i)); };
    auto member = [&data](const char* name) { return Utils::jsonToInt(jsonMember(data, name)); };
    std::string text = formatted(
        "%d,%d,%d,%d,%d,%.4d%.2d%.2d%.2d%.2d%.2d,%d,%d,%d,%d,", truncated(coordinate(jsonMember(data, "Latitude"), 90)),
        truncated(coordinate(jsonMember(data, "Longitude"), 180)),
        truncated(Utils::jsonToDouble(jsonMember(data, "Speed")) * 0.53995680345572),
        truncated(Utils::jsonToDouble(jsonMember(data, "Altitude"))),
        truncated(Utils::jsonToDouble(jsonMember(data, "Bearing"))), at(0), at(1), at(2), at(3), at(4), at(5),
        member("AntennasStatus"), member("PositioningResult"), member("SatelliteCount"), member("WorkStatus"));
    if (text.size() > 511)
        text.resize(511);
    return text;
}

bool isPtzStatus(const Json::Value& status)
{
    const Json::Value& position = jsonMember(status, "Postion");
    return position.isArray() && position.size() == 3 && jsonMember(status, "MoveStatus").isString();
}

std::string ptzStatusText(int channel, const Json::Value& status, size_t limit)
{
    const Json::Value& position = jsonMember(status, "Postion");
    double p = Utils::jsonToDouble(Utils::jsonIndex(position, 0));
    double pan = p * 1800 + (p < 0 ? 3600 : 0);
    static const char* const kActions[] = {"Unknown", "Scan", "Tour", "Pattern", "Pan"};
    int action = 0;
    const Json::Value& name = jsonMember(status, "Action");
    for (int i = 0; name.isString() && i < 5; ++i) {
        if (name.asString() == kActions[i])
            action = i;
    }
    std::string text = formatted(
        "Channel:%d\r\nPTZPan:%d\r\nPTZTilt:%d\r\nPTZZoom:%d\r\nPTZState:%s\r\nPTZAction:%d\r\nPTZActionID:%d\r\n"
        "IsEffectiveInTimeSection:%d\r\n\r\n",
        channel, truncated(pan), truncated(Utils::jsonToDouble(Utils::jsonIndex(position, 1)) * -1800),
        truncated(Utils::jsonToDouble(Utils::jsonIndex(position, 2)) * 128), Utils::jsonGetString(status, "MoveStatus").c_str(),
        action, Utils::jsonToInt(jsonMember(status, "ActionID")),
        jsonMember(status, "IsEffectiveInTimeSection").isBool() && status["IsEffectiveInTimeSection"].asBool() ? 1 : 0);
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

std::string discoveryText(const Json::Value& list)
{
    std::string text;
    if (!Utils::jsonIsArrayOrNull(list))
        return text;
    bool first = true;
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
        const Json::Value& d = list[i];
        if (!Utils::jsonIsObjectOrNull(d))
            continue;
        if (!first)
            text += "&&";
        first = false;
        const Json::Value& port = jsonMember(d, "Port");
        const std::string fields[] = {Utils::jsonGetString(d, "MachineName"),
                                      Utils::jsonGetString(d, "Manufacturer"),
                                      Utils::jsonGetString(d, "Mac"),
                                      addressMember(d, "IPAddress"),
                                      isInteger(port) ? std::to_string(port.asLargestInt()) : std::string(),
                                      Utils::jsonGetString(d, "DeviceType"),
                                      std::string(),
                                      Utils::jsonGetString(jsonMember(d, "IPv4Address"), "SubnetMask"),
                                      addressMember(d, "DefaultGateway")};
        for (size_t f = 0; f < 9; ++f) {
            if (f != 0)
                text += "::";
            text += fields[f];
        }
    }
    return text;
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
