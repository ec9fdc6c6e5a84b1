#include "dvrip/src/live/LiveHandlers.h"

namespace Zolva {
namespace DVRIP {

void CLiveHandlers::add(const void* handler)
{
    Infra::CGuard guard(m_lock);
    m_handlers.insert(handler);
}

void CLiveHandlers::remove(const void* handler)
{
    Infra::CGuard guard(m_lock);
    m_handlers.erase(handler);
}

bool CLiveHandlers::contains(const void* handler) const
{
    return m_handlers.count(handler) != 0;
}

}  // namespace DVRIP
}  // namespace Zolva
