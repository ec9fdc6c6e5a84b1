#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace RPCServer {

void makeGroupRouteMap(const char* group, Json::Value& routeMap)
{
    routeMap = Json::Value();
    routeMap["Service"] = group;
    routeMap["SubServices"] = Json::Value(Json::arrayValue);
    CServiceRegistry::instance()->getServiceNames(group, routeMap["SubServices"]);
}

} // namespace RPCServer
} // namespace Zolva
