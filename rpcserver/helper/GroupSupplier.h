// The service groups. A group is described by a type G of its own (one per
// group, in the group's folder):
//
//   struct MediaGroup {
//       static constexpr const char* name = "media";  // the group's name
//       static constexpr CGroupComponentService::Start start = CGroupComponentService::eager;
//       static void registerServices();  // optional: the group's own services
//   };
//
// TGroupComponentService<G> is the group service a session holds for it;
// TGroupSupplier<G> its supplier, whose route map names the group and the
// services the registry holds for it, and which creates the group service
// a session asks for (no state; the RPC server owns it);
// createGroupSupplier<G> registers the group's own services, where it has
// any, and makes the supplier.
#pragma once

#include <new>

#include <json/value.h>

#include "rpcframework/service/ServiceSupplier.h"
#include "rpcserver/helper/GroupService.h"
#include "rpcserver/helper/ServiceRegistry.h"

namespace Zolva {
namespace RPCServer {

// Fills {"Service": group, "SubServices": [names in byte order]}; an empty
// group gives an empty list, which the server's route-map readers accept.
void makeGroupRouteMap(const char* group, Json::Value& routeMap);

template <class G>
class TGroupComponentService : public CGroupComponentService {
public:
    TGroupComponentService() : CGroupComponentService(G::name, G::start) {}
};

template <class G>
class TGroupSupplier : public RPCFramework::CServiceSupplier {
public:
    int GetRouteMap(Json::Value& routeMap) override
    {
        makeGroupRouteMap(G::name, routeMap);
        return 0;
    }

    RPCFramework::CRPCServiceBase* CreateService() override
    {
        return new (std::nothrow) TGroupComponentService<G>;
    }
};

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
template <class G>
TGroupSupplier<G>* createGroupSupplier()
{
    if constexpr (requires { G::registerServices(); })
        G::registerServices();
    return new (std::nothrow) TGroupSupplier<G>;
}

} // namespace RPCServer
} // namespace Zolva
