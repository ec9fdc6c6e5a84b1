#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/WirelessRecords.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/INetApp.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"
#include "infra/utils/SecretMask.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

const NameValue kWlanLinkModeNames[] = {{"Auto", 0}, {"Ad-hoc", 1}, {"Infrastructure", 2}, {nullptr, 0}};
const NameValue kWlanEncryptionNames[] = {
    {"Off", 0},          {"On", 1}, {"WEP64Bits", 2}, {"WEP128Bits", 3}, {"WPA-PSK-TKIP", 4},
    {"WPA-PSK-CCMP", 5}, {nullptr, 0},
};

namespace {

const NameValue kWlanKeyTypeNames[] = {{"Hex", 0}, {"ASCII", 1}, {nullptr, 0}};
// The work modes of the 3G modem.
const NameValue kMobileNetTypeNames[] = {
    {"Auto", 0}, {"TD-SCDMA", 1}, {"WCDMA", 2}, {"CDMA1x", 3}, {"EDGE", 4}, {"EVDO", 5}, {nullptr, 0},
};

constexpr int kWlanKeys = 4;
constexpr int kDays = 7;
constexpr int kSections = 6;
// A time section's text is read up to this many characters.
constexpr size_t kSectionChars = 127;

void tracepoint(int line)
{
    DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, line);
}

// Word 0 says whether Wi-Fi is off; the table holds "Enable" as a number.
bool wlanDisabled(FieldContext& c)
{
    if (c.toRecord) {
        writeLE32(c.out, Utils::jsonToTruth(Utils::jsonPath(c.tables, c.path)) ? 0 : 1);
        return true;
    }
    return writeTables(c, c.path, Json::Value(readLE32(c.in) == 0 ? 1 : 0));
}

// The four keys, each followed by "&&", in at most 127 characters and a
// zero.
bool wlanKeys(FieldContext& c)
{
    const size_t width = c.field.width;
    if (c.toRecord) {
        const Json::Value& keys = Utils::jsonPath(c.tables, c.path);
        std::string field;
        for (int k = 0; k < kWlanKeys; ++k) {
            field += Utils::shownSecret(Utils::jsonToText(Utils::jsonIndex(keys, k))) + "&&";
        }
        std::memset(c.out, 0, width);
        copyText(c.out, width, field);
        return true;
    }
    const void* end = std::memchr(c.in, 0, width);
    std::string field(reinterpret_cast<const char*>(c.in),
                      end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - c.in) : width);
    std::vector<std::string> items = splitFields(field, "&&", true);
    for (int k = 0; k < kWlanKeys; ++k) {
        std::string key = k < static_cast<int>(items.size()) ? items[k] : std::string();
        if (Utils::isSecretMask(key))
            continue;  // the stored key stays
        if (!writeTables(c, c.path + "[" + std::to_string(k) + "]", Json::Value(key)))
            return false;
    }
    return true;
}

const TableSpec kWlanTables[] = {{"WLan"}};

// Bytes 184..199 are not converted. A name or code outside its table fails
// the conversion: a query then holds the fields before it.
const FieldSpec kWlanFields[] = {
    Field::hook(0, 4, "WLan.eth2.Enable", &wlanDisabled),
    Field::text(4, 36, "WLan.eth2.SSID"),
    Field::enumeration(40, 4, "WLan.eth2.LinkMode", kWlanLinkModeNames),
    Field::enumeration(44, 4, "WLan.eth2.Encryption", kWlanEncryptionNames),
    Field::enumeration(48, 4, "WLan.eth2.KeyType", kWlanKeyTypeNames),
    Field::i32(52, "WLan.eth2.KeyID"),
    Field::hook(56, 128, "WLan.eth2.Keys", &wlanKeys),
};

// A query fails without "3G"; a member of another kind leaves its word.
const TableSpec k3GFluxTables[] = {{"Wireless", 0, "3G"}};

const FieldSpec k3GFluxFields[] = {
    Field::i32(0, "Wireless.3G.3GFluxTactic", fieldGetIfTyped),
    Field::i32(4, "Wireless.3G.3GFluxUp", fieldGetIfTyped),
};

const TableSpec kSnmpTables[] = {{"SNMP"}};

// A query writes only the members of their own kind; a change takes only 1
// as on. Bytes 207..331 are not converted.
const FieldSpec kSnmpFields[] = {
    Field::boolean(0, 4, "SNMP.Enable", fieldBoolIsOne | fieldGetIfTyped),
    Field::i32(4, "SNMP.Port", fieldGetIfTyped),
    Field::text(8, 64, "SNMP.ReadCommon", fieldSecret | fieldGetIfTyped),
    Field::text(72, 64, "SNMP.WriteCommon", fieldSecret | fieldGetIfTyped),
    Field::text(136, 64, "SNMP.TrapServer", fieldGetIfTyped),
    Field::i32(200, "SNMP.TrapPort", fieldGetIfTyped),
    Field::boolean(204, 1, "SNMP.V1Enable", fieldBoolIsOne | fieldGetIfTyped),
    Field::boolean(205, 1, "SNMP.V2Enable", fieldBoolIsOne | fieldGetIfTyped),
    Field::boolean(206, 1, "SNMP.V3Enable", fieldBoolIsOne | fieldGetIfTyped),
};

// --- 3G lines ---

void appendLine(std::string& text, const char* key, const std::string& value)
{
    text += key;
    text += ':';
    text += value;
    text += "\r\n";
}

// The bits (code & 31) of the work modes that the modem's "Type" names.
uint32_t typeMask(const Component::TComPtr<NetApp::INetApp>& app)
{
    Json::Value interfaces;
    app->getNetInterfaces(interfaces);
    std::string types;
    bool found = false;
    if (interfaces.isArray()) {
        for (Json::ArrayIndex i = 0; i < interfaces.size(); ++i) {
            if (Utils::jsonGetString(interfaces[i], "Name") == "3G") {
                types = Utils::jsonGetString(interfaces[i], "Type");
                found = true;
            }
        }
    }
    uint32_t mask = 0;
    if (!found)
        return mask;
    for (const std::string& name : splitFields(types, ",", true)) {
        if (name.empty())
            break;
        int row = NameValueIndexByName(kMobileNetTypeNames, name.c_str());
        if (row >= 0)
            mask |= 1u << (kMobileNetTypeNames[row].value & 31);
    }
    return mask;
}

// The number and the text of "TimeSection:%d %s" (the text up to white
// space, at most 127 characters); false when either is missing.
bool timeLine(const std::string& line, int32_t& number, std::string& text)
{
    static const char kKey[] = "TimeSection:";
    if (line.compare(0, sizeof kKey - 1, kKey) != 0)
        return false;
    const char* p = line.c_str() + sizeof kKey - 1;
    char* end = nullptr;
    long long value = std::strtoll(p, &end, 10);
    if (end == p)
        return false;
    number = static_cast<int32_t>(value);
    p = end;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    size_t n = 0;
    while (p[n] != '\0' && !std::isspace(static_cast<unsigned char>(p[n])) && n < kSectionChars)
        ++n;
    if (n == 0)
        return false;
    text.assign(p, n);
    return true;
}

}  // namespace

const RecordSpec kWlanRecord{"WlanConfig", 200, kWlanTables, kWlanFields};
const RecordSpec k3GFluxRecord{"3GFluxControl", 96, k3GFluxTables, k3GFluxFields};
const RecordSpec kSnmpRecord{"NetSNMP", 332, kSnmpTables, kSnmpFields};

int getWirelessConfig(std::string& text)
{
    const char* operation = "Zolva::DVRIP::CDVRIPConfigManager::getWirelessConfig";
    CConfigAccess access(operation);
    if (!access)
        return 1;
    Component::TComPtr<NetApp::INetApp> app = Component::getLocalInstance<NetApp::INetApp>();
    if (!app) {
        DVRIP_ERROR("%s::%s:%d Failed to netapp component!\n", __FILE__, operation, __LINE__);
        return 1;
    }
    Json::Value wireless;
    if (!access.read("Wireless", wireless))
        return 1;
    const Json::Value& modem = Utils::jsonMember(wireless, "3G");
    std::string out;
    appendLine(out, "iEnable", Utils::jsonToTruth(Utils::jsonMember(modem, "Enable")) ? "1" : "0");
    std::string mode = Utils::jsonGetString(modem, "WorkMode");
    int row = NameValueIndexByName(kMobileNetTypeNames, mode.c_str());
    appendLine(out, "iNetType", row >= 0 ? std::to_string(kMobileNetTypeNames[row].value) : std::string());
    appendLine(out, "szAPN", Utils::jsonGetString(modem, "APN"));
    appendLine(out, "szDialNum", Utils::jsonGetString(modem, "DailNumber"));
    appendLine(out, "szUserName", Utils::jsonGetString(modem, "UserName"));
    appendLine(out, "szPWD", Utils::shownSecret(Utils::jsonGetString(modem, "Password")));
    Json::Value status;
    bool connected = app->getInterfaceStatus("3G", status);
    appendLine(out, "iAccessStat", connected ? "1" : "0");
    if (connected)
        appendLine(out, "szDevIP", Utils::jsonGetString(status, "IPAddress"));
    appendLine(out, "szSubNetMask", "");
    appendLine(out, "szGateWay", "");
    appendLine(out, "TypeMask", std::to_string(typeMask(app)));
    std::string keepAlive =
        std::to_string(static_cast<int32_t>(Utils::jsonToWidth(Utils::jsonMember(modem, "KeppAlive"), 32)));
    appendLine(out, "iKeepLive", keepAlive.substr(0, 9));
    const Json::Value& sections = Utils::jsonMember(modem, "TimeSection");
    for (int day = 0; day < kDays && sections.isArray() && day < static_cast<int>(sections.size()); ++day) {
        for (int k = 0; k < kSections; ++k)
            appendLine(out, "TimeSection", Utils::jsonToText(Utils::jsonIndex(sections[day], k)));
    }
    appendLine(out, "Activate", Utils::jsonToTruth(Utils::jsonMember(modem, "Activate")) ? "True" : "False");
    text = out;
    return 0;
}

int setWirelessConfig(const std::string& text)
{
    if (text.empty())
        return 1;
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::setWirelessConfig");
    Json::Value wireless;
    if (!access || !access.read("Wireless", wireless))
        return 1;
    Json::Value* modem = Utils::jsonMemberToWrite(wireless, "3G");
    if (modem == nullptr)
        return 1;
    bool modeChanged = false;
    int day = 0;
    int section = 0;
    for (const std::string& line : splitFields(text, "\r\n", true)) {
        if (line.empty() || day >= kDays)
            break;
        if (line.find("TimeSection") != std::string::npos) {
            int32_t number = 0;
            std::string times;
            // A line the pattern does not fit leaves its section and takes
            // its place all the same.
            if (timeLine(line, number, times)) {
                Json::Value* at = Utils::jsonPathToWrite(
                    *modem, "TimeSection[" + std::to_string(day) + "][" + std::to_string(section) + "]");
                if (at == nullptr)
                    return 1;
                *at = Json::Value(std::to_string(number) + " " + times);
            }
            if (++section == kSections) {
                section = 0;
                ++day;
            }
            continue;
        }
        std::vector<std::string> parts = splitFields(line, ":", true);
        const std::string key = parts.empty() ? std::string() : parts[0];
        const std::string value = parts.size() > 1 ? parts[1] : std::string();
        const char* member = nullptr;
        Json::Value stored;
        if (key == "iEnable") {
            member = "Enable";
            stored = Json::Value(value != "0");
        } else if (key == "iNetType") {
            // An empty value (a query's unknown mode) names no mode.
            int32_t code = 0;
            int row = scanDecimals(value.c_str(), "%d", &code, 1) == 1
                          ? NameValueIndexByValue(kMobileNetTypeNames, code)
                          : -1;
            if (row < 0)
                continue;
            std::string old = Utils::jsonGetString(*modem, "WorkMode");
            if (old != kMobileNetTypeNames[row].name) {
                DVRIP_TRACE("3G work mode Changed,need reboot ! (old type:%s,new type:%s)\n", old.c_str(),
                            kMobileNetTypeNames[row].name);
                modeChanged = true;
            }
            member = "WorkMode";
            stored = Json::Value(kMobileNetTypeNames[row].name);
        } else if (key == "szAPN") {
            member = "APN";
            stored = Json::Value(value);
        } else if (key == "szDialNum") {
            member = "DailNumber";
            stored = Json::Value(value);
        } else if (key == "szUserName") {
            member = "UserName";
            stored = Json::Value(value);
        } else if (key == "szPWD") {
            if (Utils::isSecretMask(value))
                continue;  // the stored password stays
            member = "Password";
            stored = Json::Value(value);
        } else if (key == "iKeepLive") {
            char* end = nullptr;
            long long seconds = std::strtoll(value.c_str(), &end, 10);
            if (seconds < 0 || seconds > 65535) {
                tracepoint(__LINE__);
                return kValidateFailed;
            }
            member = "KeppAlive";
            stored = Json::Value(static_cast<Json::Int>(seconds));
        } else if (key == "Activate") {
            member = "Activate";
            stored = Json::Value(value == "True");
        } else {
            continue;
        }
        Json::Value* target = Utils::jsonMemberToWrite(*modem, member);
        if (target == nullptr)
            return 1;
        *target = stored;
    }
    access.write("Wireless", wireless);
    return access.result() | (modeChanged ? kNeedReboot : 0);
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
