#include "rpcserver/helper/GroupService.h"

#include <new>

#include "rpcserver/helper/ServiceGuard.h"

namespace Zolva {
namespace RPCServer {

CGroupComponentService::CGroupComponentService(const char* group, Start start) : m_group(group), m_start(start)
{
    if (m_start == eager)
        m_guard.reset(new (std::nothrow) ServiceGuard(m_group.c_str(), this));
}

CGroupComponentService::~CGroupComponentService()
{
    // Closes and deletes the services before the base goes.
    m_guard.reset();
}

int CGroupComponentService::Init(const Json::Value& authority)
{
    if (m_start == eager) {
        if (m_guard)
            m_guard->init(authority);
    } else if (!m_guard) {
        m_guard.reset(new (std::nothrow) ServiceGuard(m_group.c_str(), this, authority));
    }
    return 0;
}

} // namespace RPCServer
} // namespace Zolva
