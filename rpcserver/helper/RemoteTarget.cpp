#include "rpcserver/helper/RemoteTarget.h"

#include <json/value.h>

#include "rpcframework/service/RPCServiceBase.h"
#include "rpcserver/helper/RemoteDeviceImp.h"

namespace Zolva {
namespace RPCServer {

bool requestTarget(const Json::Value& request, std::string& target)
{
    const Json::Value* member = request.isObject() ? request.find("target", "target" + 6) : nullptr;
    if (member == nullptr || !member->isString() || member->asString().empty())
        return false;
    target = member->asString();
    return true;
}

CRemoteTarget::CRemoteTarget(RPCFramework::CRPCServiceBase& service, const std::string& target)
{
    CRemoteDeviceImp* remote = CRemoteDeviceImp::instance();
    if (!remote->getRemoteDeviceInfo(target.c_str(), service.GetTargetClassID(), service.GetClientID(), m_info,
                                     m_class))
        m_class.clear();
}

CRemoteTarget::~CRemoteTarget()
{
    CRemoteDeviceImp::instance()->freeServerInfo(m_info);
}

const Component::ServerInfo& CRemoteTarget::server() const
{
    return m_class.compare(0, 6, "Local.") == 0 ? Component::emptyServerInfo : m_info;
}

} // namespace RPCServer
} // namespace Zolva
