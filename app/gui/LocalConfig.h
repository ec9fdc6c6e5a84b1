// The GUI's access to the configuration tables: every access looks the
// configuration manager up (client "Local") and reads or writes one whole
// table; writes go in as the local caller, so they are stored and the
// table's observers (the capture tasks among them) run before the call
// returns.
#pragma once

namespace Json {
class Value;
}

namespace Zolva {
namespace Gui {

// The stored table; null when it does not exist or there is no
// configuration manager.
Json::Value readConfigTable(const char* name);

// False when the manager refuses the table (unchanged, invalid name, failed
// save) or does not exist.
bool writeConfigTable(const char* name, const Json::Value& table);

// The member `key` of `object`, which is made an object first when it is
// anything else: jsoncpp throws when a member is set on a string or array.
Json::Value& objectMember(Json::Value& object, const char* key);
// Element `index` of `array`, which is made an array first when it is
// anything else (a null table becomes an empty array).
Json::Value& arrayElement(Json::Value& array, unsigned index);

} // namespace Gui
} // namespace Zolva
