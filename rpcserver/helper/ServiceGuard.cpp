#include "rpcserver/helper/ServiceGuard.h"

#include <new>

#include <json/value.h>

#include "infra/infra3/Assert.h"
#include "rpcserver/helper/ServiceRegistry.h"
#include "rpcserver/helper/shortcut/ServiceContainer.h"

namespace Zolva {
namespace RPCServer {

namespace {

CServiceRegistry::ContainerPtr makeContainer(RPCFramework::CRPCServiceBase* groupService)
{
    return CServiceRegistry::ContainerPtr(new (std::nothrow) TServiceContainer(groupService));
}

} // namespace

ServiceGuard::ServiceGuard(const char* name, RPCFramework::CRPCServiceBase* groupService,
                           const Json::Value& authority)
    : name_(name != nullptr ? name : ""), obj_(groupService)
{
    ZOLVA_ASSERT(!name_.empty() && obj_);
    CServiceRegistry::ContainerPtr container = makeContainer(obj_);
    if (container)
        CServiceRegistry::instance()->createGroupServices(name_, container, authority);
}

ServiceGuard::ServiceGuard(const char* name, RPCFramework::CRPCServiceBase* groupService)
    : name_(name != nullptr ? name : ""), obj_(groupService)
{
    ZOLVA_ASSERT(!name_.empty() && obj_);
    CServiceRegistry::ContainerPtr container = makeContainer(obj_);
    if (container)
        CServiceRegistry::instance()->attachGroupServices(name_, container);
}

ServiceGuard::~ServiceGuard()
{
    CServiceRegistry::instance()->releaseGroupServices(name_, obj_);
    obj_ = nullptr;
}

void ServiceGuard::init(const Json::Value& authority)
{
    CServiceRegistry::instance()->initGroupServices(name_, authority, obj_);
}

} // namespace RPCServer
} // namespace Zolva
