// CLogTypeTable: the DVRIP log type codes of the device log's textual types
// ("Account.LogIn" -> 0x0500; an event's start or stop by its code), and
// the type-name prefixes that a DVRIP log query of one category asks the
// log for. Filled once on first use, read-only afterwards; any thread.
#pragma once

#include <map>
#include <string>

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {

class CLogTypeTable {
public:
    // The answer for every name that a table does not hold.
    static constexpr int kUnknown = 10;

    static CLogTypeTable* instance();

    // The code of a non-event log type (exact, case-sensitive), or 10.
    int getType(const std::string& type) const;
    // The code of an event by its code, from the start table when the type
    // text contains "Start", else from the stop table when it contains
    // "Stop"; otherwise 10.
    int getEventType(const std::string& type, const std::string& eventCode) const;
    // The type-name prefixes of a DVRIP log category (1..9) as a JSON array
    // in `types`, which is replaced; false (and null) for other categories.
    bool getQureLogType(int category, Json::Value& types) const;
    // Appends each string of a null-ended list to `value`.
    static void appendNames(const char* const* names, Json::Value& value);

private:
    CLogTypeTable();
    void initTypes();

    std::map<std::string, int> m_typeCodes;
    std::map<std::string, int> m_eventStartCodes;
    std::map<std::string, int> m_eventStopCodes;
};

}  // namespace DVRIP
}  // namespace Zolva
