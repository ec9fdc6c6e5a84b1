#include "app/gui/LocalConfig.h"

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace Gui {

namespace {

Component::TComPtr<Manager::IConfigManager> configManager()
{
    return Component::getLocalInstance<Manager::IConfigManager>();
}

} // namespace

Json::Value readConfigTable(const char* name)
{
    Json::Value table;
    Component::TComPtr<Manager::IConfigManager> config = configManager();
    if (!config || !config->getConfig(name, table))
        return Json::Value();
    return table;
}

bool writeConfigTable(const char* name, const Json::Value& table)
{
    Component::TComPtr<Manager::IConfigManager> config = configManager();
    if (!config)
        return false;
    int options = Manager::IConfigManager::localCaller;
    return config->setConfig(name, table, options, Manager::IConfigManager::defaultFlags);
}

Json::Value& objectMember(Json::Value& object, const char* key)
{
    if (!object.isObject())
        object = Json::Value(Json::objectValue);
    return object[key];
}

Json::Value& arrayElement(Json::Value& array, unsigned index)
{
    if (!array.isArray())
        array = Json::Value(Json::arrayValue);
    return array[index];
}

} // namespace Gui
} // namespace Zolva
