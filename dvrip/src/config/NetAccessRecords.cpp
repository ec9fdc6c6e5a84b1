#include "dvrip/src/config/NetAccessRecords.h"

#include <vector>

#include <json/value.h>

#include "app/local/INetApp.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

const TableSpec kPppoeTables[] = {{"PPPoE"}};

const FieldSpec kPppoeFields[] = {
    Field::boolean(0, 4, "PPPoE.Enable"),
    Field::text(4, 32, "PPPoE.UserName"),
    Field::text(36, 32, "PPPoE.Password", fieldSecret),
};

// A DNS server address of the text is cut to this many characters.
constexpr size_t kDnsChars = 15;

// Server k of "DnsServers" of the default interface's entry, as
// "<key>=<address>"; a change takes the text between the first '=' and the
// next one, whatever word stands before it.
bool dnsServer(TextContext& c, int k, const char* key)
{
    const Json::Value& network = Utils::jsonMember(c.tables, "Network");
    std::string name = Utils::jsonGetString(network, "DefaultInterface");
    if (c.toText) {
        const Json::Value& servers = Utils::jsonMember(Utils::jsonMember(network, name), "DnsServers");
        const Json::Value& server = Utils::jsonIndex(servers, k);
        std::string address = textOf(server);
        c.value = std::string(key) + "=" + address.substr(0, kDnsChars);
        return true;
    }
    std::vector<std::string> parts = splitFields(c.value, "=", true);
    std::string address = parts.size() > 1 ? parts[1] : std::string();
    Json::Value* table = Utils::jsonMemberToWrite(*c.writable, "Network");
    Json::Value* entry = table ? Utils::jsonMemberToWrite(*table, name) : nullptr;
    Json::Value* servers = entry ? Utils::jsonMemberToWrite(*entry, "DnsServers") : nullptr;
    Json::Value* server = servers ? Utils::jsonIndexToWrite(*servers, k) : nullptr;
    if (server == nullptr)
        return false;
    *server = Json::Value(address);
    return true;
}

bool primaryDns(TextContext& c)
{
    return dnsServer(c, 0, "PrimaryIp");
}

bool secondaryDns(TextContext& c)
{
    return dnsServer(c, 1, "SecondaryIp");
}

const TableSpec kDnsTables[] = {{"Network"}};

const TextField kDnsFields[] = {
    {.path = "Network", .format = TextFormat::hook, .parse = TextParse::hook, .absent = TextAbsent::asEmpty,
     .hook = &primaryDns},
    {.path = "Network", .format = TextFormat::hook, .parse = TextParse::hook, .absent = TextAbsent::asEmpty,
     .hook = &secondaryDns},
};

// The names of the interfaces that the network application lists; none
// without one.
std::vector<std::string> listedInterfaces()
{
    std::vector<std::string> names;
    Component::TComPtr<NetApp::INetApp> app = Component::getLocalInstance<NetApp::INetApp>();
    if (!app)
        return names;
    Json::Value list;
    app->getNetInterfaces(list);
    if (!list.isArray())
        return names;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
        names.push_back(Utils::jsonGetString(list[i], "Name"));
    return names;
}

}  // namespace

const RecordSpec kPppoeRecord{"PPPOEConfig", 68, kPppoeTables, kPppoeFields};
const TextSpec kDnsText{"DNSConfig", kDnsTables, kDnsFields, TextLayout::fields, "::"};

int getDHCPConfig(std::string& text)
{
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::getDHCPConfig");
    Json::Value network;
    if (!access || !access.read("Network", network))
        return 1;
    text.clear();
    for (const std::string& name : listedInterfaces()) {
        if (!Utils::jsonHasMember(network, name))
            continue;
        if (!text.empty())
            text += "&&";
        bool dhcp = Utils::jsonToTruth(Utils::jsonMember(Utils::jsonMember(network, name), "DhcpEnable"));
        text += name + "::" + (dhcp ? "1" : "0");
    }
    return 0;
}

int setDHCPConfig(const std::string& text)
{
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::setDHCPConfig");
    Json::Value network;
    if (!access || !access.read("Network", network))
        return 1;
    size_t limit = 0;
    for (const std::string& name : listedInterfaces())
        limit += name != "3G" ? 1 : 0;
    std::vector<std::string> entries = splitFields(text, "&&", true);
    for (size_t k = 0; k < entries.size() && k < limit; ++k) {
        std::vector<std::string> parts = splitFields(entries[k], "::", true);
        std::string name = parts.empty() ? std::string() : parts[0];
        std::string value = parts.size() > 1 ? parts[1] : std::string();
        Json::Value* entry = Utils::jsonMemberToWrite(network, name);
        Json::Value* dhcp = entry ? Utils::jsonMemberToWrite(*entry, "DhcpEnable") : nullptr;
        if (dhcp == nullptr)
            return 1;
        *dhcp = Json::Value(value != "0");
    }
    access.write("Network", network);
    return access.result();
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
