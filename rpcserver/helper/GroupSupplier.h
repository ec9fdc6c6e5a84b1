// TGroupSupplier: the supplier of one service group. Its route map names
// the group and the services the registry holds for it; it creates the
// group service a session asks for. No state; the RPC server owns it.
#pragma once

#include <new>

#include <json/value.h>

#include "rpcframework/service/ServiceSupplier.h"
#include "rpcserver/helper/ServiceRegistry.h"

namespace Zolva {
namespace RPCServer {

// Fills {"Service": group, "SubServices": [names in byte order]}; an empty
// group gives an empty list, which the server's route-map readers accept.
void makeGroupRouteMap(const char* group, Json::Value& routeMap);

template <class GroupService>
class TGroupSupplier : public RPCFramework::CServiceSupplier {
public:
    explicit TGroupSupplier(const char* group) : m_group(group) {}

    int GetRouteMap(Json::Value& routeMap) override
    {
        makeGroupRouteMap(m_group, routeMap);
        return 0;
    }

    RPCFramework::CRPCServiceBase* CreateService() override { return new (std::nothrow) GroupService; }

private:
    const char* m_group;  // static text
};

} // namespace RPCServer
} // namespace Zolva
