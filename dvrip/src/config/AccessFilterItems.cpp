// The access-filter items of the 0xF4 protocol: the table "AccessFilter" as
// plain address lines (IPFilter) and as checked address-and-MAC pairs
// (IPMacFilter).
#include <cstdio>
#include <cstring>
#include <string>

#include <json/value.h>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/config/AccessFilterItems.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/StringProtocol.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

const char* const kTable = "AccessFilter";

struct FilterKeyNames {
    const char* trust;
    const char* banned;
    bool (*check)(const std::string& entry);
};

const FilterKeyNames kKinds[] = {
    {"TrustIp", "BannedIp", &isValidFilterIp},
    {"TrustMac", "BannedMac", &isValidFilterMac},
    {"TrustIPMac", "BannedIPMac", &isValidFilterIpMac},
};

bool isTrue(const Json::Value& v)
{
    return v.isBool() && v.asBool();
}

std::string headLines(const Json::Value& table)
{
    std::string text = std::string("Enable:") + (isTrue(Utils::jsonMember(table, "Enable")) ? "1" : "0") + "\r\n";
    text += std::string("Type:") + (Utils::jsonGetString(table, "Type") == "TrustList" ? "0" : "1") + "\r\n";
    return text;
}

// A change never overwrites a stored value of another kind than it writes:
// the request is refused instead (a table that does not exist yet is made).
bool isObjectOrNull(const Json::Value& v)
{
    return v.isObject() || v.isNull();
}

bool isListOrNull(const Json::Value& table, const char* list)
{
    const Json::Value& entries = Utils::jsonMember(table, list);
    return entries.isArray() || entries.isNull();
}

// False (nothing written) when the stored list is not a list.
bool setEntry(Json::Value& table, const char* list, int position, const std::string& value)
{
    if (!isListOrNull(table, list))
        return false;
    Json::Value& entries = table[list];
    if (entries.isNull())
        entries = Json::Value(Json::arrayValue);
    entries[static_cast<Json::ArrayIndex>(position)] = value;
    return true;
}

// Reads the stored table; 1 without a configuration manager, 64 when the
// table cannot be read, else 0. The table may be of any kind: the queries
// read it leniently, the changes check it.
int readTable(CConfigAccess& config, Json::Value& table)
{
    if (!config)
        return 1;
    if (!config.read(kTable, table)) {
        DVRIP_TRACE("getConfig return false at line(%d)\n", __LINE__);
        return 64;
    }
    return 0;
}

void refusedKind(const char* operation, int line)
{
    DVRIP_WARN("%s::%s:%d \"%s\" holds another kind of value; not changed\n", "cmds_configupdate", operation, line,
               kTable);
}

}  // namespace

bool isValidFilterIp(const std::string& text)
{
    const std::string address = text.substr(0, text.find('-'));
    return isValidIPv4Address(address.c_str()) || isValidIPv6Address(address.c_str());
}

bool isValidFilterMac(const std::string& text)
{
    std::string mac = text;
    for (char& ch : mac) {
        if (ch == '-')
            ch = ':';
    }
    unsigned int b[6] = {};
    if (std::sscanf(mac.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6)
        return false;
    uint32_t sum = 0;
    for (unsigned int v : b)
        sum += v;
    return sum != 0;
}

bool isValidFilterIpMac(const std::string& text)
{
    const size_t cut = text.find("&&");
    if (cut == std::string::npos)
        return false;
    return isValidFilterIp(text.substr(0, cut)) && isValidFilterMac(text.substr(cut + 2));
}

std::string buildFilterListText(int kind, const Json::Value& table)
{
    if (kind < 0 || kind > 2)
        return std::string();
    const FilterKeyNames& keys = kKinds[kind];
    std::string text = headLines(table);
    for (const char* list : {"TrustList", "BannedList"}) {
        const Json::Value& entries = Utils::jsonMember(table, list);
        if (!entries.isArray())
            continue;
        for (const Json::Value& e : entries) {
            const std::string entry = Utils::jsonToText(e);
            if (keys.check(entry))
                text += std::string(list[0] == 'T' ? keys.trust : keys.banned) + ":" + entry + "\r\n";
        }
    }
    return text;
}

void parseFilterListText(const std::string& request, int kind, Json::Value& table)
{
    if (kind < 0 || kind > 2 || !isObjectOrNull(table))
        return;
    const FilterKeyNames& keys = kKinds[kind];
    int trusted = 0;
    int banned = 0;
    eachF4Line(request, [&](const std::string& key, const std::string& value) {
        if (key == "Enable")
            table["Enable"] = value != "0";
        else if (key == "Type")
            table["Type"] = value == "1" ? "BannedList" : "TrustList";
        else if (key == keys.trust)
            return setEntry(table, "TrustList", trusted++, value);
        else if (key == keys.banned)
            return setEntry(table, "BannedList", banned++, value);
        return true;
    });
}

int onQueryIpFilter(F4Request& request)
{
    CConfigAccess config("Zolva::DVRIP::CmdsConfigUpdate::OnQueryIpFilterCfg");
    Json::Value table;
    request.itemText.clear();
    if (int failed = readTable(config, table))
        return failed;
    // Every entry is listed here, checked or not.
    std::string text = headLines(table);
    for (const char* list : {"TrustList", "BannedList"}) {
        const Json::Value& entries = Utils::jsonMember(table, list);
        if (!entries.isArray())
            continue;
        for (const Json::Value& e : entries)
            text += std::string(list[0] == 'T' ? "TrustIp:" : "BannedIp:") + Utils::jsonToText(e) + "\r\n";
    }
    request.itemText = text;
    return 0;
}

int onModIpFilter(F4Request& request)
{
    if (request.whole.empty())
        return 1;
    const char* const operation = "Zolva::DVRIP::CmdsConfigUpdate::OnModIpFilterCfg";
    CConfigAccess config(operation);
    Json::Value table;
    if (int failed = readTable(config, table))
        return failed;
    bool fits = isObjectOrNull(table);
    if (table.isNull())
        table = Json::Value(Json::objectValue);
    int trusted = 0;
    int banned = 0;
    eachF4Line(request.whole, [&](const std::string& key, const std::string& value) {
        if (!fits)
            return false;
        if (key == "Enable") {
            table["Enable"] = value != "0";
        } else if (key == "Type") {
            // Empties both lists; lists of another kind are not replaced.
            fits = isListOrNull(table, "TrustList") && isListOrNull(table, "BannedList");
            if (fits) {
                table["Type"] = value == "1" ? "BannedList" : "TrustList";
                table["TrustList"] = Json::Value(Json::arrayValue);
                table["BannedList"] = Json::Value(Json::arrayValue);
            }
        } else if (key == "TrustIp") {
            fits = setEntry(table, "TrustList", trusted++, value);
        } else if (key == "BannedIp") {
            fits = setEntry(table, "BannedList", banned++, value);
        }
        return fits;
    });
    if (!fits) {
        refusedKind(operation, __LINE__);
        return 1;
    }
    config.write(kTable, table);
    return config.result();
}

int onQueryIpMacFilter(F4Request& request)
{
    CConfigAccess config("Zolva::DVRIP::CmdsConfigUpdate::OnQueryIpMacFilterCfg");
    Json::Value table;
    request.itemText.clear();
    if (int failed = readTable(config, table))
        return failed;
    request.itemText = buildFilterListText(2, table);
    return 0;
}

int onModIpMacFilter(F4Request& request)
{
    const char* const operation = "Zolva::DVRIP::CmdsConfigUpdate::OnModIpMacFilterCfg";
    CConfigAccess config(operation);
    Json::Value stored;
    if (int failed = readTable(config, stored))
        return failed;
    Json::Value changed(Json::objectValue);
    parseFilterListText(request.whole, 2, changed);
    bool fits = isObjectOrNull(stored);
    for (const char* list : {"TrustList", "BannedList"})
        fits = fits && (!changed.isMember(list) || isListOrNull(stored, list));
    if (!fits) {
        refusedKind(operation, __LINE__);
        return 1;
    }
    if (stored.isNull())
        stored = Json::Value(Json::objectValue);
    // A request without Enable or Type lines leaves the stored ones.
    for (const char* key : {"Enable", "Type"}) {
        if (changed.isMember(key))
            stored[key] = changed[key];
    }
    // Entries are added, never removed; the banned ones like the trusted.
    for (const char* list : {"TrustList", "BannedList"}) {
        const Json::Value& added = Utils::jsonMember(changed, list);
        if (!added.isArray())
            continue;
        Json::Value& entries = stored[list];
        if (entries.isNull())
            entries = Json::Value(Json::arrayValue);
        for (const Json::Value& e : added) {
            bool present = false;
            for (const Json::Value& have : entries)
                present = present || have == e;
            if (!present)
                entries.append(e);
        }
    }
    return config.write(kTable, stored) ? 0 : 1;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
