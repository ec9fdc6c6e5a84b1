#include "dvrip/src/config/NetServiceHandlers.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/INetApp.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/DdnsRecords.h"
#include "dvrip/src/config/RemoteStorageRecords.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"
#include "infra/utils/SecretMask.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

// The list text goes into a packet of this many bytes, with its zero.
constexpr size_t kDdnsListCapacity = 2048;
// The NTP text, with its zero, in either direction.
constexpr size_t kNtpCapacity = 256;

// Offsets of the records behind the texts.
constexpr size_t kOldDdnsSize = 136;
constexpr size_t kOldDdnsUser = 36;
constexpr size_t kOldDdnsPassword = 68;
constexpr size_t kOldDdnsAddress = 100;
constexpr size_t kOldDdnsPort = 132;
constexpr size_t kOldDdnsText = 32;
constexpr size_t kNtpSize = 268;
constexpr size_t kNtpHost = 4;
constexpr size_t kNtpHostWidth = 256;
constexpr size_t kNtpPort = 2;
constexpr size_t kNtpPeriod = 260;
constexpr size_t kNtpZone = 264;

void tracepoint(int line)
{
    DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, line);
}

int32_t decimalOf(const std::string& text)
{
    int32_t value = 0;
    scanDecimals(text.c_str(), "%d", &value, 1);
    return value;
}

std::string ntpText(const uint8_t* record)
{
    const uint8_t* host = record + kNtpHost;
    const void* nul = std::memchr(host, 0, kNtpHostWidth);
    size_t hostLength = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - host) : kNtpHostWidth;
    std::string text;
    text += std::string("Enable:") + (record[0] != 0 ? "true" : "false") + "\r\n";
    text += "Host:" + std::string(reinterpret_cast<const char*>(host), hostLength) + "\r\n";
    text += std::string("Port:") + formatDecimal(readLE16(record + kNtpPort)) + "\r\n";
    text += std::string("UpdateInterval:") + formatDecimal(static_cast<int32_t>(readLE32(record + kNtpPeriod))) +
            "\r\n";
    text += std::string("TimeZone:") + formatDecimal(static_cast<int32_t>(readLE32(record + kNtpZone))) + "\r\n";
    text += "\r\n";
    return text;
}

}  // namespace

int queryOldDdns(ConfigRequest& request)
{
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::getOldDDNSConfig");
    Json::Value table;
    if (access)
        access.read("DDNS", table);
    const Json::Value& entry = Utils::jsonIndex(table, 0);
    // The port in a field of five characters.
    char port[6];
    std::snprintf(port, sizeof port, "%d",
                  static_cast<int32_t>(Utils::jsonToWidth(Utils::jsonMember(entry, "Port"), 32)));
    std::string password = Utils::jsonGetString(entry, "Password");
    std::string text = Utils::jsonGetString(entry, "UserName") + "&&" +
                       Utils::shownSecret(password) + "&&" +
                       Utils::jsonGetString(entry, "Address") + "&&" + port;
    DVRIP_TRACE("OnQueryOldDdns: %s\n", text.c_str());
    request.reply[20] = Utils::jsonToTruth(Utils::jsonMember(entry, "Enable")) ? 0 : 1;
    request.appendRecord(text.data(), static_cast<uint32_t>(text.size()));
    return 0;
}

int changeOldDdns(ConfigRequest& request)
{
    uint8_t record[kOldDdnsSize] = {};
    writeLE32(record, (request.head[20] & 1) == 0 ? 1 : 0);
    std::vector<std::string> fields = splitFields(request.extText(), "&&", true);
    fields.resize(4);
    copyText(record + kOldDdnsUser, kOldDdnsText, fields[0]);
    copyText(record + kOldDdnsPassword, kOldDdnsText, fields[1]);
    copyText(record + kOldDdnsAddress, kOldDdnsText, fields[2]);
    writeLE32(record + kOldDdnsPort, static_cast<uint32_t>(decimalOf(fields[3])));
    return CDVRIPConfigManager::instance()->setRecord(kOldDdnsRecord, record, sizeof record);
}

int queryDdnsList(ConfigRequest& request)
{
    std::string text;
    if (getDDNSConfig(text) == 0 && text.size() < kDdnsListCapacity)
        request.appendRecord(text.data(), static_cast<uint32_t>(text.size()));
    return 0;
}

int queryUPnP(ConfigRequest& request)
{
    CConfigAccess access("Zolva::DVRIP::CmdsConfigUpdate::OnQueryUPNPCfg");
    Json::Value table;
    if (access)
        access.read("UPnP", table);
    std::string text = Utils::jsonWriteCompact(table);
    request.appendRecord(text.data(), static_cast<uint32_t>(text.size()));
    return 0;
}

int changeUPnP(ConfigRequest& request)
{
    Json::Value table;
    if (!Utils::jsonParse(request.extText(), table) || !table.isObject())
        return kValidateFailed;
    CConfigAccess access("Zolva::DVRIP::CmdsConfigUpdate::OnModUPNPCfg");
    if (!access)
        return 1;
    access.write("UPnP", table);
    Json::Value status;
    Component::TComPtr<NetApp::INetApp> app = Component::getLocalInstance<NetApp::INetApp>();
    if (app)
        app->getUPnPStatus(status);
    table["Enable"] = Utils::jsonMember(status, "Working");
    access.write("UPnP", table);
    return access.result();
}

int queryNtp(ConfigRequest& request)
{
    uint8_t record[kNtpSize] = {};
    if (CDVRIPConfigManager::instance()->getRecord(kNtpRecord, record, sizeof record) != 0)
        std::memset(record, 0, sizeof record);
    std::string text = ntpText(record);
    if (text.size() >= kNtpCapacity) {
        DVRIP_TRACE("LoadNtpCfg>: BufLen[%d] is too short!\n", static_cast<int>(kNtpCapacity));
        tracepoint(__LINE__);
        return -1;
    }
    request.appendRecord(text.data(), static_cast<uint32_t>(text.size()));
    return 0;
}

int changeNtp(ConfigRequest& request)
{
    if (request.extLength > kNtpCapacity) {
        tracepoint(__LINE__);
        return -1;
    }
    std::string text = request.extText();
    static const char* const kKeys[] = {"Enable", "Host", "Port", "UpdateInterval", "TimeZone"};
    std::string values[5];
    for (size_t k = 0; k < 5; ++k) {
        char value[kNtpCapacity];
        if (getTextValue(text.c_str(), kKeys[k], value, sizeof value) != 0) {
            tracepoint(__LINE__);
            return -1;
        }
        values[k] = value;
    }
    uint8_t record[kNtpSize] = {};
    record[0] = values[0] == "true" ? 1 : 0;
    copyText(record + kNtpHost, kNtpHostWidth, values[1]);
    writeLE16(record + kNtpPort, static_cast<uint16_t>(decimalOf(values[2])));
    writeLE32(record + kNtpPeriod, static_cast<uint32_t>(decimalOf(values[3])));
    writeLE32(record + kNtpZone, static_cast<uint32_t>(decimalOf(values[4])));
    return CDVRIPConfigManager::instance()->setRecord(kNtpRecord, record, sizeof record);
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
