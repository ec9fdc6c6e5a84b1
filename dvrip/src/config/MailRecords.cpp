#include "dvrip/src/config/MailRecords.h"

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

// "Address:Port", the port in at most five characters; a field without
// ':' is the address with port 0.
bool serverAndPort(TextContext& c)
{
    if (c.toText) {
        std::string port = std::to_string(static_cast<int32_t>(
            Utils::jsonToWidth(Utils::jsonPath(c.tables, "Email.Port"), 32)));
        c.value = Utils::jsonToText(Utils::jsonPath(c.tables, "Email.Address")) + ":" + port.substr(0, 5);
        return true;
    }
    std::vector<std::string> parts = splitFields(c.value, ":", true);
    int32_t port = 0;
    if (parts.size() > 1)
        scanDecimals(parts[1].c_str(), "%d", &port, 1);
    return writeTables(c, "Email.Address", Json::Value(parts.empty() ? std::string() : parts[0])) &&
           writeTables(c, "Email.Port", Json::Value(static_cast<Json::Int>(port)));
}

// 1 for SSL and 2 for TLS when the table holds them as switches; a number,
// as a change stores the mode, is shown as it is.
bool securityMode(TextContext& c)
{
    const Json::Value& ssl = Utils::jsonPath(c.tables, "Email.SslEnable");
    const Json::Value& tls = Utils::jsonPath(c.tables, "Email.TlsEnable");
    if (ssl.isBool() && ssl.asBool())
        c.value = "1";
    else if (!ssl.isBool() && Utils::jsonIsIntegral(ssl))
        c.value = std::to_string(static_cast<int32_t>(Utils::jsonToWidth(ssl, 32)));
    else if (tls.isBool() && tls.asBool())
        c.value = "2";
    else
        c.value = "0";
    return true;
}

// The query writes "false": both spellings of the word switch it off.
bool onUnlessFalse(TextContext& c)
{
    return writeTables(c, c.path, Json::Value(c.value != "false" && c.value != "False"));
}

constexpr TextField mailText(const char* path, uint32_t options = 0)
{
    return TextField{.path = path, .options = options};
}

constexpr TextField unused()
{
    return TextField{.format = TextFormat::empty, .parse = TextParse::ignore};
}

const TableSpec kMailTables[] = {{"Email"}};

const TextField kMailFields[] = {
    {.path = "Email", .format = TextFormat::hook, .parse = TextParse::hook, .hook = &serverAndPort},
    mailText("Email.Receivers[0]"),
    mailText("Email.Receivers[1]"),
    mailText("Email.Receivers[2]"),
    mailText("Email.SendAddress"),
    mailText("Email.UserName"),
    mailText("Email.Password", fieldSecret),
    mailText("Email.Title"),
    unused(),
    unused(),
    unused(),
    // Switches are shown as "true" or "false" whatever the member holds, so
    // that a text read and written back keeps them.
    {.path = "Email.Enable", .format = TextFormat::boolWords, .parse = TextParse::boolUnless, .word = "false"},
    {.path = "Email.SslEnable", .format = TextFormat::hook, .parse = TextParse::integer, .hook = &securityMode},
    {.path = "Email.SendInterv", .format = TextFormat::integer, .parse = TextParse::integer, .maxChars = 7,
     .options = fieldLossy},
    {.path = "Email.Anonymous", .format = TextFormat::boolWords, .parse = TextParse::hook, .hook = &onUnlessFalse},
    {.path = "Email.AttachEnable", .format = TextFormat::boolWords, .parse = TextParse::hook,
     .hook = &onUnlessFalse},
};

}  // namespace

const TextSpec kMailText{"EMailConfig", kMailTables, kMailFields};

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
