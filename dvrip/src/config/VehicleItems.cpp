// The vehicle items of the 0xF4 protocol. The general settings map the
// tables "AutoMaintain" (a day of -1 is off, 7 every day) and
// "StorageNotExist"; the Wi-Fi items read the interface's first entry of
// "WLan" and what the Wi-Fi component reports.
#include "dvrip/src/config/VehicleItems.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <json/value.h>

#include "app/local/IWLAN.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/NameValue.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/F4TableItem.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/StringProtocol.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"
#include "infra/utils/SecretMask.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

// The item texts' areas, and that of one access point's block.
constexpr size_t kArea = 1024;

// ---- general settings

int32_t storedInt(const TextContext& c, const char* member)
{
    return Utils::jsonToInt(Utils::jsonPath(c.tables, c.path + member));
}

// The hooks below take the path of a schedule ("AutoMaintain.AutoStartUp")
// and read its "Day", "Hour" and "Minute".
bool scheduleOn(TextContext& c)
{
    c.value = storedInt(c, "Day") != -1 ? "1" : "0";
    return true;
}

bool scheduleSeconds(TextContext& c)
{
    const int64_t seconds = int64_t{storedInt(c, "Hour")} * 3600 + int64_t{storedInt(c, "Minute")} * 60;
    c.value = std::to_string(static_cast<int32_t>(seconds));
    return true;
}

bool delaySeconds(TextContext& c)
{
    c.value = std::to_string(static_cast<int32_t>(int64_t{storedInt(c, "")} * 60));
    return true;
}

bool noDiskReaction(TextContext& c)
{
    c.value = Utils::jsonToBool(Utils::jsonPath(c.tables, c.path)) ? "Reboot" : "Ignore";
    return true;
}

// A line that the query shows; the change reads its lines itself, since a
// time of day counts only beside a switch of exactly 1.
constexpr TextField shown(const char* path, const char* key, TextHook hook)
{
    return {.path = path, .format = TextFormat::hook, .parse = TextParse::ignore, .label = key, .hook = hook};
}

const TableSpec kVehicleTables[] = {{"AutoMaintain"}, {"StorageNotExist"}};
const TextField kVehicleFields[] = {
    shown("AutoMaintain.AutoStartUp", "AutoBoot.Enable", &scheduleOn),
    shown("AutoMaintain.AutoStartUp", "AutoBoot.Day", &scheduleSeconds),
    shown("AutoMaintain.AutoShutdown", "AutoShutDown.Enable", &scheduleOn),
    shown("AutoMaintain.AutoShutdown", "AutoShutDown.Day", &scheduleSeconds),
    shown("AutoMaintain.AutoShutDelay", "AutoShutDown.DelayTime", &delaySeconds),
    shown("StorageNotExist.EventHandler.Reboot", "Event.NoDisk", &noDiskReaction),
    // This profile has no Wi-Fi switch of its own.
    {.format = TextFormat::integer, .parse = TextParse::ignore, .label = "Wifi.Enable"},
};

bool readVehicleTables(CConfigAccess& config, Json::Value& maintain, Json::Value& storage, const char* item)
{
    return readItemTable(config, item, "AutoMaintain", "AutoMaintain config", maintain) &&
           readItemTable(config, item, "StorageNotExist", "StorageNotExist config", storage);
}

// Switches a schedule on (every day) or off; only a switch of exactly 1
// takes the time of day, and only when the change carries one.
void applySchedule(Json::Value& maintain, const std::string& prefix, const F4ParameterLines& lines,
                   const char* on, const char* seconds)
{
    if (!lines.has(on))
        return;
    const int switched = lines.number(on);
    maintain[prefix + "Day"] = switched != 0 ? 7 : -1;
    if (switched == 1 && lines.has(seconds)) {
        const int time = lines.number(seconds);
        maintain[prefix + "Hour"] = time / 3600;
        maintain[prefix + "Minute"] = (time % 3600) / 60;
    }
}

// ---- Wi-Fi

// The Wi-Fi component's working state beside the interface's entry.
constexpr TextField stated(const char* path, const char* key, TextFormat format = TextFormat::text)
{
    return {.path = path, .format = format, .parse = TextParse::ignore, .label = key};
}

const TableSpec kWifiStateTables[] = {{"State"}, {"WLan"}};
const TextField kWifiStateFields[] = {
    stated("State.ApSSID", "SSID"),
    stated("WLan[0].Enable", "Enable", TextFormat::boolDigits),
    stated("WLan[0].Authentication", "SafeType"),
    stated("WLan[0].Encryption", "Encryprion"),
    stated("State.LinkQuality", "Strength", TextFormat::integer),
    stated("WLan[0].Network.IPAddress", "HostIP"),
    stated("WLan[0].Network.SubnetMask", "HostNetmask"),
    stated("WLan[0].Network.DefaultGateway", "HostGateway"),
};

const NameValue kAuthModes[] = {{"OPEN", 0}, {"SHARED", 1},   {"WPA", 2},      {"WPA-PSK", 3},
                                {"WPA2", 4}, {"WPA2-PSK", 5}, {"WPA-NONE", 6}, {nullptr, 0}};
const NameValue kEncryptions[] = {{"NONE", 0}, {"WEP", 1}, {"TKIP", 2}, {"AES", 3}, {nullptr, 0}};

std::string numbered(const char* key, int index, const std::string& value)
{
    return std::string(key) + "." + std::to_string(index) + ":" + value + "\r\n";
}

std::string numbered(const char* key, int index, int value)
{
    return numbered(key, index, std::to_string(value));
}

// One access point's block; empty when its authentication or encryption
// has no name.
std::string accessPointBlock(const Json::Value& ap, int i, const Json::Value& entry, const std::string& key)
{
    const NameValue* auth = findNameValueByValue(kAuthModes, Utils::jsonToInt(Utils::jsonMember(ap, "AuthMode")));
    const NameValue* encryption =
        findNameValueByValue(kEncryptions, Utils::jsonToInt(Utils::jsonMember(ap, "EncrAlgr")));
    if (auth == nullptr || encryption == nullptr)
        return std::string();
    const std::string ssid = Utils::jsonToText(Utils::jsonMember(ap, "SSID"));
    std::string block = numbered("IsScan", i, 1) + numbered("SSID", i, ssid) + numbered("SafeType", i, auth->name) +
                        "\t" + numbered("Encryprion", i, encryption->name) + numbered("Key", i, key) +
                        numbered("Strength", i, Utils::jsonToInt(Utils::jsonMember(ap, "LinkQuality"))) +
                        numbered("MaxBitRate", i, Utils::jsonToInt(Utils::jsonMember(ap, "ApMaxBitRate"))) +
                        numbered("IsCnnted", i, Utils::jsonToInt(Utils::jsonMember(ap, "ApConnected"))) +
                        numbered("IsSaved", i, 0) + numbered("Priority", i, 0) + numbered("WifiFreq", i, 0);
    // The addresses are the interface's, on the network it is joined to.
    const bool joined = ssid == Utils::jsonToText(Utils::jsonMember(entry, "SSID"));
    const Json::Value& network = Utils::jsonMember(entry, "Network");
    auto address = [&](const char* member) {
        return joined ? Utils::jsonToText(Utils::jsonMember(network, member)) : std::string();
    };
    block += numbered("HostIP", i, address("IPAddress")) + numbered("HostNetmask", i, address("SubnetMask")) +
             numbered("HostGateway", i, address("DefaultGateway"));
    cutToArea(block, kArea);
    return block;
}

}  // namespace

const TextSpec kVehicleText{"VehicleGeneral", kVehicleTables, kVehicleFields, TextLayout::keyedLines};
const TextSpec kWifiStateText{"WifiState", kWifiStateTables, kWifiStateFields, TextLayout::keyedLines};

int onQueryVehicleGeneral(F4Request& request)
{
    request.itemText.clear();
    const char* const item = "OnQueryVehicleGeneral";
    CConfigAccess config(f4ItemName(item));
    Json::Value tables(Json::objectValue);
    if (!readVehicleTables(config, tables["AutoMaintain"], tables["StorageNotExist"], item))
        return 1;
    std::string text;
    if (textFromTables(kVehicleText, tables, text) != 0)
        return 1;
    cutToArea(text, kArea);
    request.itemText = text;
    return 0;
}

int onModVehicleGeneral(F4Request& request)
{
    const F4ParameterLines lines(request.whole);
    const char* const item = "OnModVehicleGeneral";
    CConfigAccess config(f4ItemName(item));
    Json::Value maintain, storage;
    if (!readVehicleTables(config, maintain, storage, item))
        return 1;
    if (maintain.isNull())
        maintain = Json::Value(Json::objectValue);
    if (!maintain.isObject())
        return 1;
    const std::string noDisk = lines.text("Event.NoDisk");
    if (noDisk == "Ignore" || noDisk == "Reboot") {
        Json::Value* reboot = Utils::jsonPathToWrite(storage, "EventHandler.Reboot");
        if (reboot == nullptr)
            return 1;
        *reboot = noDisk == "Reboot" ? 1 : 0;
    }
    // A key the change leaves out keeps what is stored.
    applySchedule(maintain, "AutoStartUp", lines, "AutoBoot.Enable", "AutoBoot.Day");
    applySchedule(maintain, "AutoShutdown", lines, "AutoShutDown.Enable", "AutoShutDown.Day");
    if (lines.has("AutoShutDown.DelayTime"))
        maintain["AutoShutDelay"] = lines.number("AutoShutDown.DelayTime") / 60;
    config.write("AutoMaintain", maintain);
    config.write("StorageNotExist", storage);
    return 0;
}

int onQueryWifiWorkInfo(F4Request& request)
{
    request.itemText.clear();
    const char* const handler = "Zolva::DVRIP::CmdsConfigUpdate::OnQueryWifiWorkInfo";
    Component::TComPtr<NetApp::IWLAN> wlan = Component::getLocalInstance<NetApp::IWLAN>();
    if (!wlan) {
        DVRIP_ERROR("%s::%s:%d Failed to get wlan component!\n", __FILE__, handler, __LINE__);
        return 1;
    }
    Json::Value tables(Json::objectValue);
    wlan->getWorkState(tables["State"]);
    CConfigAccess config(handler);
    if (!readItemTable(config, "OnQueryWifiWorkInfo", "WLan", "WLan config", tables["WLan"]))
        return 1;
    std::string text;
    if (textFromTables(kWifiStateText, tables, text) != 0)
        return 1;
    cutToArea(text, kArea);
    request.itemText = text;
    return 0;
}

int onQueryWifiList(F4Request& request)
{
    request.itemText.clear();
    const char* const handler = "Zolva::DVRIP::CmdsConfigUpdate::OnQueryWifiList";
    Component::TComPtr<NetApp::IWLAN> wlan = Component::getLocalInstance<NetApp::IWLAN>();
    Component::TComPtr<Manager::IConfigManager> manager = Component::getLocalInstance<Manager::IConfigManager>();
    if (!wlan || !manager) {
        DVRIP_ERROR("%s::%s:%d Failed to get component!\n", __FILE__, handler, __LINE__);
        return 1;
    }
    CConfigAccess config(handler);
    Json::Value wlanTable;
    if (!config.read("WLan", wlanTable)) {
        DVRIP_WARN("%s::%s:%d Failed to get WLan cfg!\n", __FILE__, handler, __LINE__);
        return 1;
    }
    const Json::Value& entry = Utils::jsonIndex(wlanTable, 0);
    const Json::Value& keyId = Utils::jsonMember(entry, "KeyID");
    if (!Utils::jsonHasMember(entry, "Keys") || keyId.isNull() || Utils::jsonToInt(keyId) < 0) {
        DVRIP_WARN("%s::%s:%d WLan cfg is error!\n", __FILE__, handler, __LINE__);
        return 1;
    }
    // The network key never leaves the device.
    const std::string key = Utils::shownSecret(
        Utils::jsonToText(Utils::jsonIndex(Utils::jsonMember(entry, "Keys"), Utils::jsonToInt(keyId))));

    Json::Value list;
    int count = 0;
    wlan->scan("wlan0", list, count);
    std::string text = std::string("Enable:") + (Utils::jsonToTruth(Utils::jsonMember(entry, "Enable")) ? "1" : "0") +
                       "\r\n";
    // The list bounds what the count claims.
    const int listed = list.isArray() ? static_cast<int>(std::min<Json::ArrayIndex>(list.size(), INT32_MAX)) : 0;
    for (int i = 0; i < count && i < listed; ++i)
        text += accessPointBlock(list[i], i, entry, key);
    request.itemText = text;
    return 0;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
