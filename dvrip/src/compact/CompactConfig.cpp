#include "dvrip/src/compact/CompactConfig.h"

#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

Component::TComPtr<Manager::IConfigManager> compactConfigManager()
{
    return Component::getLocalInstance<Manager::IConfigManager>();
}

bool submitCompactConfig(const Component::TComPtr<Manager::IConfigManager>& config, const char* name,
                         const Json::Value& table, int& options)
{
    options = 0;
    return config->setConfig(name, table, options, Manager::IConfigManager::defaultFlags);
}

bool submitCompactConfig(const Component::TComPtr<Manager::IConfigManager>& config, const char* name,
                         const Json::Value& table)
{
    int options = 0;
    return submitCompactConfig(config, name, table, options);
}

std::string dvripTextSetting(const Json::Value& dvrip, const char* key, const char* def)
{
    std::string value = Utils::jsonGetString(dvrip, key);
    return value.empty() ? std::string(def) : value;
}

Json::Value* writableEntry(Json::Value& table, Json::ArrayIndex index)
{
    if (!table.isNull() && !table.isArray())
        return nullptr;
    Json::Value& entry = table[index];
    if (!entry.isNull() && !entry.isObject())
        return nullptr;
    return &entry;
}

}  // namespace DVRIP
}  // namespace Zolva
