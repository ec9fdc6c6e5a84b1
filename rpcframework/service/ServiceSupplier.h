// CServiceSupplier: tells the RPC server which services a group serves (its
// route map) and creates the group's service object for a session.
// CGlobalServiceSupplier is the supplier of the group "global". Suppliers
// keep no state; the server owns them.
//
// The route-map generation counts the changes of what the suppliers offer
// (a supplier registered or dropped, a service added to a group): a session
// reads the route maps again only when it has moved since its last reading.
#pragma once

#include <cstdint>

namespace Json {
class Value;
}

namespace Zolva {
namespace RPCFramework {

class CRPCServiceBase;

class CServiceSupplier {
public:
    virtual ~CServiceSupplier() {}
    // Fills {"Service": group name, "SubServices": [service names]}; 0.
    virtual int GetRouteMap(Json::Value& routeMap) = 0;
    // A new service object owned by the caller, or null.
    virtual CRPCServiceBase* CreateService() = 0;
};

class CGlobalServiceSupplier : public CServiceSupplier {
public:
    int GetRouteMap(Json::Value& routeMap) override;
    CRPCServiceBase* CreateService() override;
};

CGlobalServiceSupplier* createGlobalServiceSupplier();

// The route-map generation now; it only grows. A reader takes it before it
// reads the route maps, so a change it misses leaves it behind.
uint64_t routeMapsGeneration();
// Called after a change of what some supplier's route map holds.
void routeMapsChanged();

} // namespace RPCFramework
} // namespace Zolva
