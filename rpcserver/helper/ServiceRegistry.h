// CServiceRegistry: the process-wide table through which JSON-RPC services
// become reachable. Every service class registers a creator under its group
// and service name at start-up; each session's group service later asks the
// registry to create, start and release the services of its group for that
// session (the live group table).
//
// Lives for the whole process. One mutex guards both tables; a container's
// own mutex nests inside it, and services start and close under both.
#pragma once

#include <list>
#include <map>
#include <new>
#include <string>

#include "infra/infra3/Function.h"
#include "infra/infra3/Mutex.h"
#include "infra/memory/SharedPtr.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace RPCFramework {
class CRPCServiceBase;
}

namespace RPCServer {

class TServiceContainer;

// Makes one new service object, null when it cannot be allocated.
typedef Infra::TFunction0<RPCFramework::CRPCServiceBase*> ServiceCreator;

template <class T>
RPCFramework::CRPCServiceBase* createService()
{
    return new (std::nothrow) T;
}

class CServiceRegistry {
public:
    typedef Memory::TSharedPtr<TServiceContainer> ContainerPtr;

    static CServiceRegistry* instance();

    // The first registration of a name in a group wins. A new name moves the
    // JSON-RPC route-map generation (the group suppliers list the registry's
    // names), so sessions made before look the name up. A session's group
    // service made before keeps the services it took.
    template <class T>
    void insert(const char* group, const char* name)
    {
        insert(group, name, ServiceCreator(&createService<T>));
    }
    void insert(const char* group, const char* name, const ServiceCreator& creator);

    // Appends the group's service names, in byte order, to `names`; an
    // unknown group appends nothing.
    void getServiceNames(const char* group, Json::Value& names);
    // Every (group, name) registered, for diagnostics: {"group": [names]}.
    void getAllServiceNames(Json::Value& out);

    // The services of one group service (the container's), created in name
    // order, hung under it and started with the authority. Nothing happens
    // when that group service already has a container.
    void createGroupServices(const std::string& group, const ContainerPtr& container, const Json::Value& authority);
    // The same without starting them.
    void attachGroupServices(const std::string& group, const ContainerPtr& container);
    // Starts (again) the services of that group service.
    void initGroupServices(const std::string& group, const Json::Value& authority,
                           RPCFramework::CRPCServiceBase* groupService);
    // Closes and deletes the services of that group service.
    void releaseGroupServices(const std::string& group, RPCFramework::CRPCServiceBase* groupService);
    // Number of group services of the group whose services exist.
    size_t liveGroupCount(const std::string& group);

    CServiceRegistry(const CServiceRegistry&) = delete;
    CServiceRegistry& operator=(const CServiceRegistry&) = delete;

private:
    CServiceRegistry() = default;
    // false when the group service has a container already. Holds m_mutex.
    bool addLiveContainer(const std::string& group, const ContainerPtr& container);
    void fillContainer(const std::string& group, const ContainerPtr& container);

    // std::string orders byte-wise: upper-case names before lower-case.
    std::map<std::string, std::map<std::string, ServiceCreator>> m_services;
    std::map<std::string, std::list<ContainerPtr>> m_live;
    Infra::CMutex m_mutex;
};

} // namespace RPCServer
} // namespace Zolva
