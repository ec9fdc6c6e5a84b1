#include "app/local/EventManager.h"

#include "infra/infra3/Version.h"

namespace Zolva {
namespace Manager {

CEventManager* CEventManager::instance()
{
    static CEventManager* object = new CEventManager();
    return object;
}

CEventManager::CEventManager() = default;
CEventManager::~CEventManager() = default;

void CEventManager::destroy()
{
    // Lives until the process ends.
}

Infra::CVersion CEventManager::getVersion()
{
    return Infra::CVersion("CEventManager", 1, 0, 0, "", __DATE__);
}

} // namespace Manager
} // namespace Zolva
