// What the 0xF4 items that read parameter lines and one table of the store
// share: the request's lines by key (a negative channel, output or
// identifier refusing the item), and the opening of an item on one table:
// the table read, a refusal logged with the item's full name; an element
// that must already be there; the table written back whole.
//
// Lives for one item call on the DVRIP service thread.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

// The lines of a request up to its first empty one, by key: the last value
// of each key, and its values in line order (at most kListLimit of them).
class F4ParameterLines {
public:
    static constexpr size_t kListLimit = 64;

    explicit F4ParameterLines(const std::string& whole);

    bool has(const std::string& key) const { return m_keys.count(key) != 0; }
    // The last value; "" when the key is absent.
    std::string text(const std::string& key) const;
    // The last value read like atoi; 0 when the key is absent.
    int number(const std::string& key) const;
    // The same as a channel, output or identifier; false when it is
    // negative, which refuses the item.
    bool index(const std::string& key, unsigned& value) const;
    // Every value in line order, at most kListLimit.
    const std::vector<std::string>& list(const std::string& key) const;

private:
    struct Values {
        std::string last;
        std::vector<std::string> all;
    };
    std::map<std::string, Values> m_keys;
};

// "Zolva::DVRIP::CmdsConfigUpdate::" and the item's handler name.
std::string f4ItemName(const char* item);

// Reads `table` for the item; a refused read logs "Failed to get " + what
// and fails, as does a missing manager (which the access has logged).
bool readItemTable(CConfigAccess& config, const char* item, const char* table, const char* what, Json::Value& value);

// The elements of an array; 0 for anything else.
unsigned elementCount(const Json::Value& v);
// The "key:value\r\n" lines of a description on the tables an item put
// together for one reply.
std::string linesOf(const TextSpec& spec, const Json::Value& tables);

// The line of an item's text that echoes the number of the element the
// reply is about ("DisChn", "TVNo"); the item reads that number itself.
constexpr TextField f4Echo(const char* key)
{
    return {.path = key, .format = TextFormat::unsignedInteger, .parse = TextParse::ignore, .label = key};
}

// Element `index` of an array when it has one; null otherwise, so that a
// number from a request never grows a table.
Json::Value* existingElement(Json::Value& array, unsigned index);
const Json::Value* existingElement(const Json::Value& array, unsigned index);

class F4TableItem {
public:
    // item: the handler's name, as f4ItemName takes it; what: the logged
    // name of the table when it cannot be read.
    F4TableItem(const std::string& whole, const char* item, const char* table, const char* what);

    const F4ParameterLines& lines() const { return m_lines; }
    // Looks the store up and reads the table; false (logged) when either
    // fails. The lines are read already, so that an item may refuse a
    // number before it touches the store.
    bool read();
    Json::Value& table() { return m_table; }
    // Hands the whole table back to the store.
    void write();

private:
    const char* m_item;
    const char* m_name;
    const char* m_what;
    F4ParameterLines m_lines;
    std::optional<CConfigAccess> m_config;
    Json::Value m_table;
};

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
