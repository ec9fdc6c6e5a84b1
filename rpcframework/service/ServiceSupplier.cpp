#include "rpcframework/service/ServiceSupplier.h"

#include <new>

#include <json/value.h>

#include "rpcframework/common/RPCLog.h"
#include "rpcframework/service/GlobalService.h"

namespace Zolva {
namespace RPCFramework {

int CGlobalServiceSupplier::GetRouteMap(Json::Value& routeMap)
{
    routeMap["Service"] = "global";
    routeMap["SubServices"] = Json::Value(Json::arrayValue);
    routeMap["SubServices"][0] = "global";
    return 0;
}

CRPCServiceBase* CGlobalServiceSupplier::CreateService()
{
    CGlobalService* service = new (std::nothrow) CGlobalService;
    RPC_DEBUG("create CGlobalServiceSupplier: %p\n", static_cast<void*>(static_cast<CRPCServiceBase*>(service)));
    return service;
}

CGlobalServiceSupplier* createGlobalServiceSupplier()
{
    CGlobalServiceSupplier* supplier = new (std::nothrow) CGlobalServiceSupplier;
    RPC_DEBUG("create CGlobalServiceSupplier: %p\n", static_cast<void*>(supplier));
    return supplier;
}

} // namespace RPCFramework
} // namespace Zolva
