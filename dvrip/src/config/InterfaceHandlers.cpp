#include "dvrip/src/config/InterfaceHandlers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/local/INetApp.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/NameValue.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/TextHelpers.h"
#include "dvrip/src/config/WirelessRecords.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

constexpr int kReadFailed = 0x40;
// The wireless interface that the scans run on.
constexpr char kScanInterface[] = "eth2";

constexpr size_t kWLanRecordSize = 44;
constexpr size_t kWLanRecordNewSize = 128;
constexpr size_t kSsidWidth = 36;
constexpr size_t kBssidWidth = 18;

const char kQueryName[] = "Zolva::DVRIP::CmdsConfigUpdate::OnQueryNetInterface";

Component::TComPtr<NetApp::INetApp> netApp()
{
    return Component::getLocalInstance<NetApp::INetApp>();
}

bool beginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The bond mode text of a "Mode"; null for a mode that has none of its own.
const char* bondModeText(const std::string& mode)
{
    if (beginsWith(mode, "Balance"))
        return "balance";
    if (mode == "Broadcast" || mode == "ActiveBackup")
        return "fault-toerant";
    return nullptr;
}

// The interface member of "Network" that may be written: an object.
Json::Value* interfaceMember(Json::Value& network, const std::string& name)
{
    Json::Value* member = Utils::jsonMember(network, name).isObject() ? Utils::jsonMemberToWrite(network, name)
                                                                       : nullptr;
    return member;
}

// Shortest names first, equal lengths by their bytes (eth2 before eth10).
bool interfaceNameBefore(const std::string& a, const std::string& b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

uint32_t codeOf(const NameValue* table, const Json::Value& name)
{
    const NameValue* row = name.isString() ? findNameValueByName(table, name.asCString()) : nullptr;
    return row ? static_cast<uint32_t>(row->value) : 0;
}

// The networks of one scan; false without a network application. A
// negative count is none, and the count never passes the list.
bool scanNetworks(Json::Value& list, size_t& count)
{
    Component::TComPtr<NetApp::INetApp> app = netApp();
    if (!app) {
        DVRIP_TRACE_W(__FILE__, __LINE__);
        return false;
    }
    int n = app->scanWLanDevices(kScanInterface, list);
    size_t listed = list.isArray() ? list.size() : 0;
    count = n > 0 ? std::min(static_cast<size_t>(n), listed) : 0;
    return true;
}

}  // namespace

std::string defaultBondMode(const Json::Value& network)
{
    Component::TComPtr<NetApp::INetApp> app = netApp();
    if (!app)
        return "multi";
    Json::Value info;
    app->getDefaultEthInfo(info);
    const Json::Value& name = Utils::jsonMember(info, "Name");
    if (!name.isString() || !Utils::jsonHasMember(network, name.asString()))
        return "multi";
    const char* mode = bondModeText(Utils::jsonGetString(Utils::jsonMember(network, name.asString()), "Mode"));
    return mode ? mode : "multi";
}

bool appendInterfaceEntries(const char* prefix, std::string& text)
{
    Json::Value list;
    if (Component::TComPtr<NetApp::INetApp> app = netApp())
        app->getNetInterfaces(list);
    std::vector<std::string> names;
    if (list.isArray()) {
        for (const Json::Value& element : list) {
            const Json::Value& name = Utils::jsonMember(element, "Name");
            if (name.isString() && beginsWith(name.asString(), prefix))
                names.push_back(name.asString());
        }
    }
    std::stable_sort(names.begin(), names.end(), interfaceNameBefore);

    CConfigAccess access(kQueryName);
    Json::Value network;
    if (!access.read("Network", network))
        return false;
    const std::string fallback = defaultBondMode(network);
    std::string entries;
    for (const std::string& name : names) {
        const Json::Value& member = Utils::jsonMember(network, name);
        const char* mode = bondModeText(Utils::jsonGetString(member, "Mode"));
        if (!entries.empty())
            entries += "&&";
        entries += name + "::" + Utils::jsonGetString(member, "IPAddress") + "::" +
                   Utils::jsonGetString(member, "SubnetMask") + "::" +
                   Utils::jsonGetString(member, "DefaultGateway") + "::" +
                   Utils::jsonGetString(member, "PhysicalAddress") + "::" + (mode ? mode : fallback) +
                   "::Auto::Auto";
    }
    if (!text.empty() && !entries.empty())
        text += "&&";
    text += entries;
    return true;
}

int queryNetInterface(ConfigRequest& request)
{
    std::string text;
    appendInterfaceEntries("eth", text);
    appendInterfaceEntries("bond", text);
    request.appendRecord(text.data(), static_cast<uint32_t>(text.size()));
    return 0;
}

int queryNetInterfaceType(ConfigRequest& request)
{
    CConfigAccess access("Zolva::DVRIP::CmdsConfigUpdate::OnQueryNetInterfaceType");
    Json::Value network;
    access.read("Network", network);
    Json::Value list;
    if (Component::TComPtr<NetApp::INetApp> app = netApp())
        app->getNetInterfaces(list);

    std::string text;
    Json::ArrayIndex count = list.isArray() ? list.size() : 0;
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        const Json::Value& element = list[i];
        const Json::Value& name = Utils::jsonMember(element, "Name");
        if (!name.isString() || name.asString() == "3G")
            continue;
        const Json::Value& member = Utils::jsonMember(network, name.asString());
        if (member.isNull())
            continue;
        // The separator follows the list position, also behind skipped ones.
        if (i > 0)
            text += "::";
        const std::string type = Utils::jsonGetString(element, "Type");
        const char* kind = type == "Normal" || type == "Fiber" ? "0" : type == "Wireless" ? "1" : "";
        const Json::Value& valid = Utils::jsonMember(element, "Valid");
        text += name.asString() + "," + kind + "," + (valid.isBool() && valid.asBool() ? "1" : "0") + "," +
                Utils::jsonGetString(member, "PhysicalAddress");
    }
    text += "&&" + Utils::jsonGetString(network, "DefaultInterface");
    request.appendRecord(text.data(), static_cast<uint32_t>(text.size()));
    return 0;
}

int queryWLanDevice(ConfigRequest& request)
{
    Json::Value list;
    size_t n = 0;
    if (!scanNetworks(list, n))
        return 1;
    if (n == 0) {
        request.appendHeader(2);
        DVRIP_ERROR("%s:%d ScanWLanDevices failed!!!\n", __FILE__, __LINE__);
        return 1;
    }
    std::vector<uint8_t> records(n * kWLanRecordSize, 0);
    for (size_t i = 0; i < n; ++i) {
        const Json::Value& network = list[static_cast<Json::ArrayIndex>(i)];
        uint8_t* record = records.data() + i * kWLanRecordSize;
        copyText(record, kSsidWidth, Utils::jsonGetString(network, "SSID"));
        writeLE32(record + 36, codeOf(kWlanLinkModeNames, Utils::jsonMember(network, "LinkMode")));
        writeLE32(record + 40, codeOf(kWlanEncryptionNames, Utils::jsonMember(network, "Encryption")));
    }
    request.appendRecord(records.data(), static_cast<uint32_t>(records.size()));
    return 0;
}

int queryWLanDeviceNew(ConfigRequest& request)
{
    DVRIP_TRACE("CmdsConfigUpdate::OnQueryWLanDeviceNew()\n");
    Json::Value list;
    size_t n = 0;
    if (!scanNetworks(list, n))
        return 1;
    std::vector<uint8_t> records(n * kWLanRecordNewSize, 0);
    for (size_t i = 0; i < n; ++i) {
        const Json::Value& network = list[static_cast<Json::ArrayIndex>(i)];
        uint8_t* record = records.data() + i * kWLanRecordNewSize;
        const std::string ssid = Utils::jsonGetString(network, "SSID");
        const std::string bssid = Utils::jsonGetString(network, "BSSID");
        copyText(record, kSsidWidth, ssid);
        copyText(record + 36, kBssidWidth, bssid);
        auto byteOf = [&](const char* key) { return static_cast<uint8_t>(Utils::jsonToWidth(Utils::jsonMember(network, key), 32)); };
        record[54] = byteOf("ApConnected");
        record[55] = byteOf("LinkMode");
        const uint32_t rssi = static_cast<uint32_t>(Utils::jsonToWidth(Utils::jsonMember(network, "RSSIQuality"), 32));
        writeLE32(record + 56, rssi);
        writeLE32(record + 60, static_cast<uint32_t>(Utils::jsonToWidth(Utils::jsonMember(network, "ApMaxBitRate"), 32)));
        record[64] = byteOf("AuthMode");
        record[65] = byteOf("EncrAlgr");
        record[66] = byteOf("LinkQuality");
        DVRIP_TRACE("SSID:%s, BSSID:%s, CNNT:%d, LINKMOD:%d, RSSIQuality:%d, LinkQualtiy:%d>\n", ssid.c_str(),
                    bssid.c_str(), record[54], record[55], static_cast<int32_t>(rssi), record[66]);
    }
    request.appendRecord(records.data(), static_cast<uint32_t>(records.size()));
    return 0;
}

int changeWlanIP(ConfigRequest& request)
{
    CConfigAccess access("Zolva::DVRIP::CmdsConfigUpdate::OnModWlanIP");
    Json::Value network;
    if (!access.read("Network", network))
        return kReadFailed;

    bool failed = false;
    for (const std::string& entry : splitFields(request.extText(), "&&", true)) {
        std::vector<std::string> fields = splitFields(entry, "::", true);
        fields.resize(std::max<size_t>(fields.size(), 6));
        const std::string& name = fields[0];
        // Only an interface the table has, as an object, takes addresses.
        Json::Value* member = interfaceMember(network, name);
        if (member == nullptr) {
            DVRIP_TRACE("CmdsConfigUpdate::OnModWlanIP>>>find error ethName[%s] without Network config !!! \n",
                        name.c_str());
            failed = true;
            continue;
        }
        (*member)["IPAddress"] = fields[1];
        (*member)["SubnetMask"] = fields[2];
        (*member)["DefaultGateway"] = fields[3];
        if (beginsWith(name, "bond")) {
            const std::string& mode = fields[5];
            if (mode == "multi") {
                (*member)["Bonding"] = false;
            } else if (mode == "fault-toerant") {
                (*member)["Mode"] = "ActiveBackup";
                (*member)["Bonding"] = true;
            } else if (mode == "balance") {
                (*member)["Mode"] = "BalanceRR";
                (*member)["Bonding"] = true;
            }
        }
    }
    if (failed)
        return kValidateFailed;
    access.write("Network", network);
    if (access.result() == 0)
        DVRIP_TRACE("===========>setConfig Network failed\n");
    return 0;
}

int changeDefaultInterface(ConfigRequest& request)
{
    const std::string name = request.extText();
    if (name.empty())
        return kValidateFailed;
    CConfigAccess access("Zolva::DVRIP::CmdsConfigUpdate::OnModDefaultInterface");
    Json::Value network;
    // Only an interface that "Network" describes can become the default.
    if (!access.read("Network", network) || interfaceMember(network, name) == nullptr) {
        DVRIP_TRACE("CmdsConfigUpdate::OnModDefaultInterface>>>no interface [%s] in Network\n", name.c_str());
        return kValidateFailed;
    }
    network["DefaultInterface"] = name;
    access.write("Network", network);
    if (access.result() == 0)
        DVRIP_TRACE("=========>%d,setConfig Network failed.", __LINE__);
    return 0;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
