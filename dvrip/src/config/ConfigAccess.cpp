#include "dvrip/src/config/ConfigAccess.h"

#include <json/value.h>

#include "dvrip/src/core/DvripLog.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace DVRIP {

CConfigAccess::CConfigAccess(std::string operation)
    : m_operation(std::move(operation)), m_manager(Component::getLocalInstance<Manager::IConfigManager>())
{
    if (!m_manager)
        DVRIP_ERROR("%s::%s:%d Failed to get config manager component!\n", __FILE__, m_operation.c_str(), __LINE__);
}

bool CConfigAccess::read(const char* table, Json::Value& value)
{
    value = Json::Value();
    if (!m_manager || !m_manager->getConfig(table, value)) {
        DVRIP_TRACE("getConfig return false at line(%d)\n", __LINE__);
        return false;
    }
    return true;
}

bool CConfigAccess::write(const char* table, const Json::Value& value)
{
    if (!m_manager)
        return false;
    int word = 0;
    bool stored = m_manager->setConfig(table, value, word, Manager::IConfigManager::defaultFlags);
    m_result |= word;
    return stored;
}

}  // namespace DVRIP
}  // namespace Zolva
