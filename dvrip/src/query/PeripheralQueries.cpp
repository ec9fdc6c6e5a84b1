// System-information sub-types on the network attachments and peripherals:
// the wireless interface, the alarm counts, the remote-device protocols and
// the 3G traffic settings and capabilities.
#include <cstdio>
#include <string>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IRemoteDeviceManager.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "app/local/IAlarm.h"
#include "app/local/INetApp.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Query {

namespace {

const char kNo3G[] = "%s::%s:%d Failed to get wireless config or there is no 3G in wireless config!\n";
const char kNoConfig[] = "%s::%s:%d Failed to get config manager component!\n";

bool isInteger(const Json::Value& v)
{
    return v.type() == Json::intValue || v.type() == Json::uintValue;
}

// The "Wireless" table; false (logged for `who`) without a configuration
// manager or when the read fails. A missing table reads as null.
bool readWireless(Json::Value& table, const char* who)
{
    Component::TComPtr<Manager::IConfigManager> config = Component::getLocalInstance<Manager::IConfigManager>();
    if (!config) {
        DVRIP_ERROR(kNoConfig, __FILE__, who, __LINE__);
        return false;
    }
    if (!config->getConfig("Wireless", table)) {
        DVRIP_ERROR(kNo3G, __FILE__, who, __LINE__);
        return false;
    }
    return true;
}

int appendText(CmdsDVRInfo& op, const std::string& text)
{
    return op.appendReply(text.data(), static_cast<uint32_t>(text.size())) ? 0 : -1;
}

}  // namespace

int onQueryWirelessType(CmdsDVRInfo& op)
{
    uint32_t wireless = 0;
    Component::TComPtr<NetApp::INetApp> net = Component::getLocalInstance<NetApp::INetApp>();
    if (net) {
        Json::Value list;
        net->getNetInterfaces(list);
        for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
            const Json::Value& type = Utils::jsonMember(list[i], "Type");
            if (type.isString() && type.asString() == "Wireless")
                wireless = 1;
        }
    }
    uint8_t data[4];
    writeLE32(data, wireless);
    return op.appendReply(data, sizeof data) ? 0 : -1;
}

int onQueryAlarmCaps(CmdsDVRInfo& op)
{
    Component::TComPtr<Comm::IAlarm> alarm = Component::getLocalInstance<Comm::IAlarm>();
    if (!alarm) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return -1;
    }
    Json::Value caps;
    alarm->getExAlarmCaps(caps);
    uint32_t in = Utils::jsonToUInt(Utils::jsonMember(caps, "AlarmIn"));
    char text[128];
    std::snprintf(text, sizeof text, "%d::%d::%d::%d", in == 0 ? 0 : 1, static_cast<int>(in),
                  static_cast<int>(Utils::jsonToUInt(Utils::jsonMember(caps, "AlarmOut"))),
                  static_cast<int>(Utils::jsonToUInt(Utils::jsonMember(caps, "Remote"))));
    return appendText(op, text);
}

int onQueryRemoteDeviceCaps(CmdsDVRInfo& op)
{
    const char* who = "CmdsDVRInfo::onQueryRemoteDeviceCaps";
    Component::TComPtr<DeviceManager::IRemoteDeviceManager> devices =
        Component::getLocalInstance<DeviceManager::IRemoteDeviceManager>();
    if (!devices) {
        DVRIP_ERROR("%s::%s:%d Failed to get remote device manager component!\n", __FILE__, who, __LINE__);
        return -1;
    }
    Json::Value caps;
    if (!devices->getCaps(caps)) {
        DVRIP_ERROR("%s::%s:%d Failed to get caps!\n", __FILE__, who, __LINE__);
        return -1;
    }
    if (!Utils::jsonHasMember(caps, "SupportedProtocolList") ||
        !Utils::jsonIsArrayOrNull(caps["SupportedProtocolList"])) {
        DVRIP_ERROR("%s::%s:%d caps format is invalid!\n", __FILE__, who, __LINE__);
        return -1;
    }
    const Json::Value& list = caps["SupportedProtocolList"];
    std::string text;
    for (Json::ArrayIndex i = 0; list.isArray() && i < list.size(); ++i) {
        const Json::Value& type = Utils::jsonMember(list[i], "Type");
        if (!type.isString())
            continue;
        if (!text.empty())
            text += '|';
        text += type.asString();
    }
    return appendText(op, text);
}

int onQuery3GFlowInfo(CmdsDVRInfo& op)
{
    const char* who = "CmdsDVRInfo::onQuery3GFlowInfo";
    Json::Value table;
    if (!readWireless(table, who))
        return -1;
    if (!Utils::jsonHasMember(table, "3G") || !Utils::jsonIsObjectOrNull(table["3G"])) {
        DVRIP_ERROR(kNo3G, __FILE__, who, __LINE__);
        return -1;
    }
    const Json::Value& g3 = table["3G"];
    static const char* const kLines[][2] = {
        {"3GFluxTactic", "Strategy"}, {"3GFluxUp", "Uplimit"}, {"3GFlux", "Used"}};
    std::string text;
    for (const auto& line : kLines) {
        const Json::Value& v = Utils::jsonMember(g3, line[0]);
        char field[64];
        std::snprintf(field, sizeof field, "%s:%d\n", line[1], isInteger(v) ? Utils::jsonToInt(v) : 0);
        text += field;
    }
    return appendText(op, text);
}

int onQuery3GCaps(CmdsDVRInfo& op)
{
    Json::Value table;
    if (!readWireless(table, "CmdsDVRInfo::onQuery3GCaps"))
        return -1;
    uint8_t data[256] = {};
    data[0] = static_cast<uint8_t>(table.isObject() || table.isArray() ? table.size() : 0);
    return op.appendReply(data, sizeof data) ? 0 : -1;
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
