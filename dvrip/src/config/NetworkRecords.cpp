#include "dvrip/src/config/NetworkRecords.h"

#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IMagicBox.h"
#include "app/local/INetApp.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/DvripConsole.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

constexpr uint32_t kNetSize = 88;
constexpr uint32_t kIPv6Size = 468;
constexpr uint32_t kMaxConnectionsAt = 68;

const NameValue kMonModeNames[] = {{"TCP", 0}, {"UDP", 1}, {"MCAST", 2}, {nullptr, 0}};

const TableSpec kNetTables[] = {
    {"Network", 0, "eth0"}, {"Web"}, {"Https", tableOptionalGet}, {"DVRIP"}, {"AlarmServer"},
};

const FieldSpec kNetFields[] = {
    Field::text(8, 16, "Network.Hostname"),
    Field::ipv4(24, "Network.eth0.IPAddress"),
    Field::ipv4(28, "Network.eth0.SubnetMask"),
    Field::ipv4(32, "Network.eth0.DefaultGateway"),
    Field::ipv4(36, "Network.eth0.DnsServers[0]"),
    Field::ipv4(40, "AlarmServer.Address"),
    Field::u16(44, "AlarmServer.Port"),
    Field::bit(47, 1, 0, "DVRIP.MCASTEnable"),
    Field::u16(62, "Web.Port", fieldSignedJson),
    Field::u16(64, "Https.Port"),
    Field::u16(66, "DVRIP.TCPPort", fieldSignedJson),
    Field::u16(68, "DVRIP.MaxConnections", fieldSignedJson),
    Field::u16(70, "DVRIP.SSLPort", fieldSignedJson),
    Field::u16(72, "DVRIP.UDPPort", fieldSignedJson),
    Field::ipv4(76, "DVRIP.MCASTAddress"),
    Field::u16(80, "DVRIP.MCASTPort", fieldSignedJson),
    // A mode the table does not know reads as "TCP".
    Field::enumeration(82, 1, "DVRIP.MonMode", kMonModeNames, fieldEnumGetDefault, 0),
    Field::boolean(84, 1, "AlarmServer.Enable"),
};

const TableSpec kIPv6Tables[] = {{"IPv6", 0, "eth0"}};

const FieldSpec kIPv6Fields[] = {
    Field::text(0, 44, "IPv6.eth0.LinkLocalAddress"),
    // The address is the device's own: shown, never changed from here.
    Field::getOnly(Field::text(44, 40, "IPv6.eth0.IPAddress")),
    Field::u32(84, "IPv6.eth0.Prefix"),
    Field::text(88, 40, "IPv6.eth0.DefaultGateway"),
    // A query shows DHCP as off whatever the table holds.
    Field::setOnly(Field::i32(128, "IPv6.eth0.DhcpEnable")),
    Field::text(132, 40, "IPv6.eth0.DnsServers[0]"),
    Field::text(172, 40, "IPv6.eth0.DnsServers[1]"),
};

// The text of a NUL-padded field, never beyond its width.
std::string fieldText(const uint8_t* p, size_t width)
{
    size_t n = 0;
    while (n < width && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// The network application lists exactly one wired interface.
bool oneWiredInterface()
{
    Component::TComPtr<NetApp::INetApp> app = Component::getLocalInstance<NetApp::INetApp>();
    if (!app)
        return false;
    Json::Value interfaces;
    app->getNetInterfaces(interfaces);
    int wired = 0;
    if (interfaces.isArray()) {
        for (Json::ArrayIndex i = 0; i < interfaces.size(); ++i)
            if (Utils::jsonToText(Utils::jsonMember(interfaces[i], "Name")).compare(0, 3, "eth") == 0)
                ++wired;
    }
    return wired == 1;
}

bool consoleNetGet(uint8_t record[CDvripConsole::netRecordSize])
{
    return getNetConfig(record, CDvripConsole::netRecordSize) == 0;
}

int consoleNetSet(const uint8_t record[CDvripConsole::netRecordSize])
{
    return setNetConfig(record, CDvripConsole::netRecordSize);
}

}  // namespace

const RecordSpec kNetRecord{"NetConfig", kNetSize, kNetTables, kNetFields};
const RecordSpec kNetIPv6Record{"NetIPv6Config", kIPv6Size, kIPv6Tables, kIPv6Fields};

int getNetConfig(uint8_t* record, uint32_t length)
{
    return CDVRIPConfigManager::instance()->getRecord(kNetRecord, record, length);
}

int setNetConfig(const uint8_t* record, uint32_t length)
{
    if (record == nullptr || length < kNetSize) {
        DVRIP_TRACE_W(__FILE__, __LINE__);
        return 1;
    }
    Json::Value network;
    {
        CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::setNetConfig");
        if (!access || !access.read("Network", network))
            return 1;
    }
    if (!Utils::jsonHasMember(network, "eth0")) {
        DVRIP_TRACE("CDVRIPConfigManager::setNetConfig>>>>>eth0 is not exist!!! \n");
        return -1;
    }
    char address[32] = {};
    ipToString(readLE32(record + 24), address);
    bool moved = Utils::jsonToText(Utils::jsonPath(network, "eth0.IPAddress")) != address;

    std::vector<uint8_t> changed(record, record + kNetSize);
    if (readLE16(changed.data() + kMaxConnectionsAt) == 0)
        changed[kMaxConnectionsAt] = 1;
    int result = CDVRIPConfigManager::instance()->setRecord(kNetRecord, changed.data(), kNetSize);
    if (moved && (result & kNeedReboot)) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        Component::TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
        if (box)
            box->reboot();
    }
    return result;
}

int getNetIPv6Config(uint8_t* record, uint32_t length)
{
    DVRIP_TRACE("CmdsDefaultOperation::OnQueryIpv6Info\n");
    return CDVRIPConfigManager::instance()->getRecord(kNetIPv6Record, record, length);
}

int setNetIPv6Config(const uint8_t* record, uint32_t length)
{
    if (record == nullptr || length < kIPv6Size)
        return 1;
    if (!oneWiredInterface()) {
        DVRIP_TRACE_W(__FILE__, __LINE__);
        return 1;
    }
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::setNetIPv6Config");
    Json::Value tables(Json::objectValue);
    if (!access || !access.read("IPv6", tables["IPv6"]))
        return 1;
    if (!Utils::jsonHasMember(tables["IPv6"], "eth0")) {
        DVRIP_TRACE("CDVRIPConfigManager::setNetConfig>>>>>eth0 is not exist!!! \n");
        return 1;
    }
    if (recordToTables(kNetIPv6Record, record, kIPv6Size, tables, 0, 0) != 0)
        return 1;
    return access.write("IPv6", tables["IPv6"]) ? 0 : 1;
}

int changeNetIPv6(ConfigRequest& request)
{
    request.reply[24] = 1;
    if (request.extLength != kIPv6Size)
        return -1;
    const uint8_t* r = request.ext;
    std::string address = fieldText(r + 44, 40);
    std::string gateway = fieldText(r + 88, 40);
    for (const std::string& text : {address, gateway, fieldText(r + 132, 40), fieldText(r + 172, 40)})
        if (!isValidIPv6Address(text.c_str()))
            return -1;
    if (!isSameIPv6Prefix(address.c_str(), gateway.c_str(), static_cast<int32_t>(readLE32(r + 84))))
        return -1;
    return setNetIPv6Config(r, request.extLength) == 0 ? 0 : -1;
}

void installNetRecordAccess()
{
    CDvripConsole::setNetRecordAccess(&consoleNetGet, &consoleNetSet);
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
