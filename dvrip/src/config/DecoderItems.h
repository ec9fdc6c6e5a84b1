// The decoder items of the 0xF4 protocol: decoding capability, channel
// state, buffer policy, decode control, decode tours and tip layout. Also
// the parameter lines that they and the TV-wall items read.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {

class CConfigAccess;

namespace Config {

struct F4Request;
struct TextSpec;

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
    // Every value in line order, at most kListLimit.
    const std::vector<std::string>& list(const std::string& key) const;

private:
    struct Values {
        std::string last;
        std::vector<std::string> all;
    };
    std::map<std::string, Values> m_keys;
};


// Reads the table of the item (its name after "CmdsConfigUpdate::"); a
// refused read logs "Failed to get " + what and fails the item, as does a
// missing manager (which the access has logged).
bool readItemTable(CConfigAccess& config, const char* item, const char* table, const char* what, Json::Value& value);

// The elements of an array; 0 for anything else.
unsigned elementCount(const Json::Value& v);

// The "key:value\r\n" lines of a description on the tables an item put
// together for one reply (the table's element, the channel it asked for).
std::string linesOf(const TextSpec& spec, const Json::Value& tables);

int onQueryDecodeCfg(F4Request& request);
int onQueryDecChannelState(F4Request& request);
int onQueryDecoderPolicy(F4Request& request);
int onSetDecoderPolicy(F4Request& request);
int onSetDecodeControl(F4Request& request);
int onQueryDecodeTourConfig(F4Request& request);
int onSetDecodeTourConfig(F4Request& request);
int onQueryTipLayout(F4Request& request);
int onSetTipLayout(F4Request& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
