#include "app/local/EventManager.h"

#include "infra/infra3/Version.h"

namespace Zolva {
namespace Manager {

CEventManager::CEventManager() = default;
CEventManager::~CEventManager() = default;

Infra::CVersion CEventManager::getVersion()
{
    return Infra::CVersion("CEventManager", 1, 0, 0, "", __DATE__);
}

} // namespace Manager
} // namespace Zolva
