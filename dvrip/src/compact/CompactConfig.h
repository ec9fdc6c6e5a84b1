// Configuration access shared by the compacts: the submission every compact
// makes (acknowledged by the configuration manager without being stored,
// since it is not the local caller) and the guarded entry of a stored
// table. Stored tables come from a file that may have been edited by hand,
// so an entry of another shape is refused instead of being written into.
#pragma once

#include <string>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "infra/component/ComPtr.h"

namespace Zolva {
namespace DVRIP {

// The configuration manager of the running process; empty without one.
Component::TComPtr<Manager::IConfigManager> compactConfigManager();

// setConfig with the DVRIP caller word 0 and the usual flags; `options`
// receives what the observers set.
bool submitCompactConfig(const Component::TComPtr<Manager::IConfigManager>& config, const char* name,
                         const Json::Value& table, int& options);
bool submitCompactConfig(const Component::TComPtr<Manager::IConfigManager>& config, const char* name,
                         const Json::Value& table);

// A text setting of the "DVRIP" table (`dvrip`, as stored): `def` when the
// member is missing, not a text or empty. Credentials and tokens that the
// device needs by default are such settings; never log their values.
std::string dvripTextSetting(const Json::Value& dvrip, const char* key, const char* def);

// Element `index` of an array table (a null table becomes an array and
// grows to hold it) when that element is an object or null, so that its
// members can be set; null for a table or element of another shape.
Json::Value* writableEntry(Json::Value& table, Json::ArrayIndex index);

}  // namespace DVRIP
}  // namespace Zolva
