#include "dvrip/src/config/DdnsRecords.h"

#include <string>
#include <vector>

#include <json/value.h>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/utils/JsonRead.h"
#include "infra/utils/SecretMask.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

const TableSpec kOldDdnsTables[] = {{"DDNS"}};

const FieldSpec kOldDdnsFields[] = {
    Field::boolean(0, 4, "DDNS[0].Enable"),
    Field::text(36, 32, "DDNS[0].UserName"),
    Field::text(68, 32, "DDNS[0].Password", fieldSecret),
    Field::text(100, 32, "DDNS[0].Address"),
    Field::i32(132, "DDNS[0].Port"),
};

// Seconds on the wire, minutes in the table.
bool keepAlive(TextContext& c)
{
    if (c.toText) {
        int64_t minutes = static_cast<int32_t>(Utils::jsonToWidth(Utils::jsonPath(c.tables, c.path), 32));
        c.value = std::to_string(minutes * 60);
        return true;
    }
    int32_t seconds = 0;
    scanDecimals(c.value.c_str(), "%d", &seconds, 1);
    return writeTables(c, c.path, Json::Value(static_cast<Json::Int>(seconds / 60)));
}

// An empty field leaves the stored address.
bool emailAddress(TextContext& c)
{
    return c.value.empty() || writeTables(c, c.path, Json::Value(c.value));
}

bool hostNameMode(TextContext& c)
{
    c.value = Utils::jsonToTruth(Utils::jsonPath(c.tables, c.path)) ? "Default" : "Manual";
    return true;
}

constexpr TextField entryText(const char* path, uint32_t options = 0)
{
    return TextField{.path = path, .options = options};
}

const TableSpec kDdnsEntryTables[] = {{"DDNS"}, {"Position"}};

const TextField kDdnsEntryFields[] = {
    {.path = "Position", .format = TextFormat::integer, .parse = TextParse::ignore},
    {.path = "DDNS.Enable", .format = TextFormat::boolDigits, .parse = TextParse::boolUnless, .word = "0"},
    entryText("DDNS.Protocol"),
    entryText("DDNS.Address"),
    {.path = "DDNS.Port", .format = TextFormat::unsignedInteger, .parse = TextParse::integer, .maxChars = 5},
    entryText("DDNS.HostName"),
    entryText("DDNS.UserName"),
    entryText("DDNS.Password", fieldSecret),
    {.path = "DDNS.Protocol", .parse = TextParse::ignore},
    {.path = "DDNS.KeepAlive", .format = TextFormat::hook, .parse = TextParse::hook, .hook = &keepAlive},
    {.path = "DDNS.EmailAddress", .parse = TextParse::hook, .hook = &emailAddress},
    {.path = "DDNS.DefaultHostName.Enable", .format = TextFormat::hook, .parse = TextParse::boolIf,
     .word = "Default", .hook = &hostNameMode},
    entryText("DDNS.DefaultHostName.HostName"),
};

constexpr size_t kPasswordField = 7;

// The tables one entry converts with.
Json::Value entryTables(const Json::Value& entry, Json::ArrayIndex position)
{
    Json::Value tables(Json::objectValue);
    tables["DDNS"] = entry;
    tables["Position"] = Json::Value(static_cast<Json::UInt>(position));
    return tables;
}

}  // namespace

const RecordSpec kOldDdnsRecord{"OldDDNSConfig", 136, kOldDdnsTables, kOldDdnsFields};
const TextSpec kDdnsEntryText{"DDNSEntry", kDdnsEntryTables, kDdnsEntryFields};

std::string maskedField(const std::string& text, const char* separator, size_t index)
{
    std::vector<std::string> fields = splitFields(text, separator, false);
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += separator;
        out += i == index ? Utils::shownSecret(fields[i]) : fields[i];
    }
    return out;
}

int getDDNSConfig(std::string& text)
{
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::getDDNSConfig");
    Json::Value table;
    if (!access || !access.read("DDNS", table))
        return 1;
    text.clear();
    if (!table.isArray())
        return 0;
    for (Json::ArrayIndex i = 0; i < table.size(); ++i) {
        std::string entry;
        if (textFromTables(kDdnsEntryText, entryTables(table[i], i), entry) != 0)
            return 1;
        if (i > 0)
            text += "::";
        text += entry;
    }
    return 0;
}

int setDDNSConfig(const std::string& text)
{
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::setDDNSConfig");
    Json::Value table;
    if (!access || !access.read("DDNS", table))
        return 1;
    std::vector<std::string> entries = splitFields(text, "::", true);
    std::string shown;
    for (size_t i = 0; i < entries.size(); ++i)
        shown += (i > 0 ? "::" : "") + maskedField(entries[i], "&&", kPasswordField);
    DVRIP_TRACE("@@@@@strData: %s\n", shown.c_str());
    for (size_t i = 0; i < entries.size(); ++i) {
        Json::Value* entry = Utils::jsonIndexToWrite(table, static_cast<int64_t>(i));
        if (entry == nullptr)
            return 1;
        Json::Value tables = entryTables(*entry, static_cast<Json::ArrayIndex>(i));
        if (textToTables(kDdnsEntryText, entries[i], tables) != 0)
            return 1;
        *entry = tables["DDNS"];
    }
    access.write("DDNS", table);
    return access.result();
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
