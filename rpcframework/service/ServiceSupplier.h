// CServiceSupplier: tells the RPC server which services a group serves (its
// route map) and creates the group's service object for a session.
// CGlobalServiceSupplier is the supplier of the group "global". Suppliers
// keep no state; the server owns them.
#pragma once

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

} // namespace RPCFramework
} // namespace Zolva
