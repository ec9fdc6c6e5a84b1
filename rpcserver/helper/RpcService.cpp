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

} // namespace RPCServer
} // namespace Zolva
