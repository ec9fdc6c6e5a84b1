// ServiceGuard: starts the services of one group service for its session
// and releases them when the group service ends. Owned by the group
// service (through a shared pointer); keeps no reference to the container,
// which the registry holds.
#pragma once

#include <string>

namespace Json {
class Value;
}

namespace Zolva {
namespace RPCFramework {
class CRPCServiceBase;
}

namespace RPCServer {

class ServiceGuard {
public:
    // Creates the group's services under `groupService` and starts them.
    ServiceGuard(const char* name, RPCFramework::CRPCServiceBase* groupService, const Json::Value& authority);
    // Creates them without starting them.
    ServiceGuard(const char* name, RPCFramework::CRPCServiceBase* groupService);
    ~ServiceGuard();

    // Starts (again) every service of the group service.
    void init(const Json::Value& authority);

    ServiceGuard(const ServiceGuard&) = delete;
    ServiceGuard& operator=(const ServiceGuard&) = delete;

private:
    std::string name_;
    RPCFramework::CRPCServiceBase* obj_;
};

} // namespace RPCServer
} // namespace Zolva
