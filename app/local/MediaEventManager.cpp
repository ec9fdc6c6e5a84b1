#include "app/local/MediaEventManager.h"

#include "infra/infra3/Version.h"

namespace Zolva {
namespace Media {

CEventManager::CEventManager() = default;
CEventManager::~CEventManager() = default;

Infra::CVersion CEventManager::getVersion()
{
    return Infra::CVersion("CEventManager", 1, 0, 0, "", __DATE__);
}

bool CEventManager::attach(Proc proc)
{
    Infra::CGuard guard(m_lock);
    m_proc = proc;
    return true;
}

bool CEventManager::detach(Proc)
{
    // The main window subscribes for the life of the process; a detach
    // keeps it.
    return true;
}

bool CEventManager::notify(int channel, const char* state)
{
    Proc proc;
    {
        Infra::CGuard guard(m_lock);
        proc = m_proc;
    }
    if (!proc.empty()) {
        proc(channel, state);
    }
    return true;
}

} // namespace Media
} // namespace Zolva
