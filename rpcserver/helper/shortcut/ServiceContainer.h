// TServiceContainer: the services of one group service of one session, by
// name. Owns the services (closing each when cleared); does not own the
// group service they hang under. Held by the registry's live group table.
#pragma once

#include <map>
#include <string>

#include "infra/infra3/Mutex.h"
#include "rpcserver/helper/ServiceRegistry.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace RPCServer {

class TServiceContainer {
public:
    explicit TServiceContainer(RPCFramework::CRPCServiceBase* groupService);
    ~TServiceContainer();

    // Creates the service and inserts it; an empty creator or a null
    // result adds nothing.
    void add(const std::string& name, const ServiceCreator& creator);
    // Hangs the service under the group service and keeps it.
    void insert(const std::string& name, RPCFramework::CRPCServiceBase* service);
    RPCFramework::CRPCServiceBase* getService() const { return m_service; }
    // Init of every service, in name order.
    void init(const Json::Value& authority);
    // Close (which deletes) of every service, in name order.
    void clear();
    size_t size();

    TServiceContainer(const TServiceContainer&) = delete;
    TServiceContainer& operator=(const TServiceContainer&) = delete;

private:
    std::map<std::string, RPCFramework::CRPCServiceBase*> m_services;
    Infra::CMutex m_mutex;
    RPCFramework::CRPCServiceBase* m_service;
};

} // namespace RPCServer
} // namespace Zolva
