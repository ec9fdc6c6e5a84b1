#include "rpcserver/helper/shortcut/ServiceContainer.h"

#include <json/value.h>

#include "infra/infra3/Assert.h"
#include "rpcframework/service/RPCServiceBase.h"

namespace Zolva {
namespace RPCServer {

TServiceContainer::TServiceContainer(RPCFramework::CRPCServiceBase* groupService) : m_service(groupService)
{
    ZOLVA_ASSERT(m_service != NULL);
}

TServiceContainer::~TServiceContainer()
{
    clear();
    m_service = nullptr;
}

void TServiceContainer::add(const std::string& name, const ServiceCreator& creator)
{
    Infra::CGuard guard(m_mutex);
    if (creator.empty())
        return;
    insert(name, creator());
}

void TServiceContainer::insert(const std::string& name, RPCFramework::CRPCServiceBase* service)
{
    if (name.empty() || service == nullptr || m_service == nullptr)
        return;
    Infra::CGuard guard(m_mutex);
    auto it = m_services.find(name);
    if (it != m_services.end()) {
        // A name held already keeps its service; the newcomer would be
        // unreachable and never closed.
        service->Close();
        return;
    }
    service->SetUpperService(m_service);
    m_service->AddSubService(name.c_str(), service);
    m_services.emplace(name, service);
}

void TServiceContainer::init(const Json::Value& authority)
{
    Infra::CGuard guard(m_mutex);
    for (auto& entry : m_services)
        entry.second->Init(authority);
}

void TServiceContainer::clear()
{
    Infra::CGuard guard(m_mutex);
    while (!m_services.empty()) {
        auto it = m_services.begin();
        RPCFramework::CRPCServiceBase* service = it->second;
        m_services.erase(it);
        service->Close();
    }
}

size_t TServiceContainer::size()
{
    Infra::CGuard guard(m_mutex);
    return m_services.size();
}

} // namespace RPCServer
} // namespace Zolva
