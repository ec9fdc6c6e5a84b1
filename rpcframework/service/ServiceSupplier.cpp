#include "rpcframework/service/ServiceSupplier.h"

#include <atomic>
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

namespace {
std::atomic<uint64_t> g_routeMapsGeneration{1};
} // namespace

uint64_t routeMapsGeneration()
{
    return g_routeMapsGeneration.load(std::memory_order_acquire);
}

void routeMapsChanged()
{
    g_routeMapsGeneration.fetch_add(1, std::memory_order_acq_rel);
}

CGlobalServiceSupplier* createGlobalServiceSupplier()
{
    CGlobalServiceSupplier* supplier = new (std::nothrow) CGlobalServiceSupplier;
    RPC_DEBUG("create CGlobalServiceSupplier: %p\n", static_cast<void*>(supplier));
    return supplier;
}

} // namespace RPCFramework
} // namespace Zolva
