#include "dvrip/src/config/RegisterRecords.h"

#include <string>
#include <vector>

#include <json/value.h>

#include "dvrip/src/core/Parse.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

constexpr char kServers[] = "DVRIP.RegisterServer.Servers";

// "Address::Port" for each server, joined by "&&"; ports in at most five
// characters.
bool registerServers(TextContext& c)
{
    const Json::Value& servers = Utils::jsonPath(c.tables, kServers);
    Json::ArrayIndex count = servers.isArray() ? servers.size() : 0;
    if (c.toText) {
        c.value.clear();
        for (Json::ArrayIndex i = 0; i < count; ++i) {
            std::string port = std::to_string(static_cast<int32_t>(
                Utils::jsonToWidth(Utils::jsonMember(servers[i], "Port"), 32)));
            if (i > 0)
                c.value += "&&";
            c.value += Utils::jsonToText(Utils::jsonMember(servers[i], "Address")) + "::" + port.substr(0, 5);
        }
        return true;
    }
    std::vector<std::string> items = splitFields(c.value, "&&", true);
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        std::vector<std::string> parts = splitFields(i < items.size() ? items[i] : std::string(), "::", true);
        int32_t port = 0;
        if (parts.size() > 1)
            scanDecimals(parts[1].c_str(), "%d", &port, 1);
        std::string server = std::string(kServers) + "[" + std::to_string(i) + "].";
        if (!writeTables(c, server + "Address", Json::Value(parts.empty() ? std::string() : parts[0])) ||
            !writeTables(c, server + "Port", Json::Value(static_cast<Json::Int>(port))))
            return false;
    }
    return true;
}

const TableSpec kDvripTables[] = {{"DVRIP"}};

// A received text without its separators reads them as empty: the servers
// lose their addresses and the switch is on.
const TextField kRegisterFields[] = {
    {.path = kServers, .format = TextFormat::hook, .parse = TextParse::hook, .absent = TextAbsent::asEmpty,
     .hook = &registerServers},
    {.path = "DVRIP.RegisterServer.Enable", .format = TextFormat::boolDigits, .parse = TextParse::boolUnless,
     .absent = TextAbsent::asEmpty, .separator = "||", .word = "0"},
    {.path = "DVRIP.RegisterServer.DeviceID", .absent = TextAbsent::asEmpty, .separator = "|"},
};

const NameValue kPolicyNames[] = {
    {"Quality", 0}, {"Fluency", 1}, {"AutoAdapt", 2}, {nullptr, 0},
};
const char* const kPolicyWords[] = {"ImgQlty-First", "Fluency-First", "Auto"};

bool transferPolicy(TextContext& c)
{
    if (c.toText) {
        std::string policy = Utils::jsonPathString(c.tables, c.path);
        int row = NameValueIndexByName(kPolicyNames, policy.c_str());
        c.value = policy == "None" ? "0" : std::string("1::") + (row >= 0 ? kPolicyWords[row] : "");
        return true;
    }
    std::vector<std::string> parts = splitFields(c.value, "::", true);
    if (!parts.empty() && parts[0] == "0")
        return writeTables(c, c.path, Json::Value("None"));
    std::string word = parts.size() > 1 ? parts[1] : std::string();
    for (int row = 0; kPolicyNames[row].name != nullptr; ++row) {
        if (word == kPolicyWords[row])
            return writeTables(c, c.path, Json::Value(kPolicyNames[row].name));
    }
    return true;
}

const TextField kPolicyFields[] = {
    {.path = "DVRIP.StreamPolicy", .format = TextFormat::hook, .parse = TextParse::hook, .hook = &transferPolicy},
};

}  // namespace

const TextSpec kRegisterText{"RegisterConfig", kDvripTables, kRegisterFields, TextLayout::fields, "|"};
// One field: the hook splits the text itself.
const TextSpec kTransferPolicyText{"TransferPolicy", kDvripTables, kPolicyFields, TextLayout::fields, ""};

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
