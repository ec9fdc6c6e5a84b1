#include "rpcserver/helper/ServiceRegistry.h"

#include <json/value.h>

#include "infra/infra3/Assert.h"
#include "rpcframework/service/ServiceSupplier.h"
#include "rpcserver/helper/shortcut/ServiceContainer.h"

namespace Zolva {
namespace RPCServer {

CServiceRegistry* CServiceRegistry::instance()
{
    // Never destroyed: sessions may release their services while the
    // process ends.
    static CServiceRegistry* const instance_ = new CServiceRegistry;
    ZOLVA_ASSERT(instance_ != NULL);
    return instance_;
}

void CServiceRegistry::insert(const char* group, const char* name, const ServiceCreator& creator)
{
    if (group == nullptr || name == nullptr)
        return;
    Infra::CGuard guard(m_mutex);
    // A group supplier's route map lists its group's names from here.
    if (m_services[group].emplace(name, creator).second)
        RPCFramework::routeMapsChanged();
}

void CServiceRegistry::getServiceNames(const char* group, Json::Value& names)
{
    if (group == nullptr)
        return;
    Infra::CGuard guard(m_mutex);
    auto it = m_services.find(group);
    if (it == m_services.end())
        return;
    for (const auto& entry : it->second)
        names.append(entry.first);
}

void CServiceRegistry::getAllServiceNames(Json::Value& out)
{
    Infra::CGuard guard(m_mutex);
    out = Json::Value(Json::objectValue);
    for (const auto& group : m_services)
        for (const auto& entry : group.second)
            out[group.first].append(entry.first);
}

bool CServiceRegistry::addLiveContainer(const std::string& group, const ContainerPtr& container)
{
    std::list<ContainerPtr>& list = m_live[group];
    for (const ContainerPtr& c : list)
        if (c->getService() == container->getService())
            return false;
    list.push_back(container);
    return true;
}

void CServiceRegistry::fillContainer(const std::string& group, const ContainerPtr& container)
{
    auto it = m_services.find(group);
    if (it == m_services.end())
        return;
    for (const auto& entry : it->second)
        container->add(entry.first, entry.second);
}

void CServiceRegistry::createGroupServices(const std::string& group, const ContainerPtr& container,
                                           const Json::Value& authority)
{
    if (!container)
        return;
    Infra::CGuard guard(m_mutex);
    if (!addLiveContainer(group, container))
        return;
    fillContainer(group, container);
    container->init(authority);
}

void CServiceRegistry::attachGroupServices(const std::string& group, const ContainerPtr& container)
{
    if (!container)
        return;
    Infra::CGuard guard(m_mutex);
    if (!addLiveContainer(group, container))
        return;
    fillContainer(group, container);
}

void CServiceRegistry::initGroupServices(const std::string& group, const Json::Value& authority,
                                         RPCFramework::CRPCServiceBase* groupService)
{
    Infra::CGuard guard(m_mutex);
    auto it = m_live.find(group);
    if (it == m_live.end())
        return;
    for (const ContainerPtr& c : it->second)
        if (c->getService() == groupService)
            c->init(authority);
}

void CServiceRegistry::releaseGroupServices(const std::string& group, RPCFramework::CRPCServiceBase* groupService)
{
    Infra::CGuard guard(m_mutex);
    auto it = m_live.find(group);
    if (it == m_live.end())
        return;
    std::list<ContainerPtr>& list = it->second;
    for (auto c = list.begin(); c != list.end(); ++c) {
        if ((*c)->getService() == groupService) {
            // The last reference: the container closes its services.
            list.erase(c);
            break;
        }
    }
    if (list.empty())
        m_live.erase(it);
}

size_t CServiceRegistry::liveGroupCount(const std::string& group)
{
    Infra::CGuard guard(m_mutex);
    auto it = m_live.find(group);
    return it == m_live.end() ? 0 : it->second.size();
}

} // namespace RPCServer
} // namespace Zolva
