#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace RPCServer {

void invalidRequest()
{
    Infra::setLastError(RPCFramework::RPC_ERROR_INVALID_REQUEST);
}

void invalidParam()
{
    Infra::setLastError(RPCFramework::RPC_ERROR_INVALID_PARAM);
}

bool requiredString(const Json::Value& request, const char* path, std::string& value)
{
    value = getParam<std::string>(request, path, "");
    if (!value.empty())
        return true;
    invalidParam();
    return false;
}

bool requiredValue(const Json::Value& request, const char* path, Json::Value& value)
{
    value = getParam<Json::Value>(request, path, Json::Value());
    if (!value.empty())
        return true;
    invalidParam();
    return false;
}

bool requiredObject(const Json::Value& request, const char* path, Json::Value& value)
{
    value = getParam<Json::Value>(request, path, Json::Value());
    if (value.isObject() && !value.empty())
        return true;
    invalidParam();
    return false;
}

bool requiredArray(const Json::Value& request, const char* path, Json::Value& value)
{
    value = getParam<Json::Value>(request, path, Json::Value());
    if (value.isArray() && !value.empty())
        return true;
    invalidParam();
    return false;
}

} // namespace RPCServer
} // namespace Zolva
