// The login state of a session and the check every ordinary call passes.
#include <string>

#include "infra/component/Component.h"
#include "infra/infra3/Error.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcframework/common/RPCLog.h"
#include "rpcframework/common/RPCUniformStream.h"
#include "rpcframework/server/RPCSession.h"
#include "rpcframework/server/RPCSessionUtil.h"
#include "rpcframework/server/SessionManager.h"
#include "rpcframework/service/OptionalComponents.h"
#include "rpcframework/service/RPCServiceBase.h"

namespace Zolva {
namespace RPCFramework {

namespace {

std::string text(const char* s)
{
    return s != nullptr ? s : "";
}

} // namespace

bool CRPCSession::checkAuthority(const Json::Value& request)
{
    const std::string method = Utils::jsonGetString(request, "method");
    // Only the service "global" and the encoder's own authentication run
    // before a login; the names must start so, not merely contain it.
    if (startsWith(method, "global.") || method == "devVideoEncode.auth")
        return true;

    int clientId = 0;
    std::string cidName;
    bool hasCid = false;
    {
        Infra::CGuard guard(m_login_mutex);
        clientId = m_client_id;
        cidName = m_cid_name;
        hasCid = m_has_cid;
    }
    if (clientId == 0 || !hasCid) {
        RPC_ERROR("this:%p,request has no session, uid = 0.\n", static_cast<void*>(this));
        Infra::setLastError(RPC_ERROR_INTERNAL);
        return false;
    }

    const Component::ClassID cid(cidName.c_str());
    Component::TComPtr<Component::IClient> client =
        Component::getComponentInstance<Component::IClient>(clientId, cid, Component::emptyServerInfo);
    Component::ServerInfo info{};
    if (!client || !client->getServerInfo(info)) {
        RPC_WARN("this:%p,CRPCSession clientPtr is NULL or get serverInfo from IClient failed,                     userName = %s\n",
                 static_cast<void*>(this), info.userName != nullptr ? info.userName : "NULL");
        return false;
    }

    Component::IClient* owner = nullptr;
    Manager::IZolva3Authority::IFactory* factory = dynamic_cast<Manager::IZolva3Authority::IFactory*>(
        Component::Detail::CComponentHelper::getComponentFactoryById(Manager::IZolva3Authority::iid(),
                                                                     Component::localClassId, clientId, owner));
    if (factory == nullptr) {
        if (owner != nullptr)
            Component::Detail::releaseUnknown(owner);
        return true;
    }
    Component::TComPtr<Manager::IZolva3Authority> authority(
        Component::Detail::takeInstanceObject(factory->create()), owner);
    if (!authority)
        return true;

    const bool localCgi = text(info.clientType) == "CGI" &&
                          (m_uniform_stream == nullptr || m_uniform_stream->IsLocalConnection());
    if (!localCgi) {
        int ret = 0;
        authority->checkAuthenticationAgain(info, request, ret);
        if (ret == 2) {
            RPC_INFO("this:%p,checkAuthenticationAgain return false! ret=%d\n", static_cast<void*>(this), ret);
            return false;
        }
    }
    return authority->checkRequestAuthority(info, request);
}

void CRPCSession::set_service_auth(CRPCServiceBase* service)
{
    if (service != nullptr)
        service->GetAuthority(m_authority);
    // A logged-in peer may send messages up to the framing's caps, and no
    // longer counts against its address's bound.
    if (!m_authority.isNull()) {
        if (m_uniform_stream != nullptr)
            m_uniform_stream->SetMessageLimit(0);
        CSessionManager::instance()->loggedIn(this);
    }
    for (auto& entry : m_service_map)
        entry.second->Init(m_authority);
    if (service == nullptr) {
        if (m_login_response.isNull()) {
            RPC_ERROR("this:%p,deferred login without a reply\n", static_cast<void*>(this));
            return;
        }
        sendResponse(m_login_response, nullptr);
    }
}

int CRPCSession::SetTargetClassID(const Component::ClassID& cid)
{
    // The session keeps its own copy: the caller's text may end before the
    // session does.
    Infra::CGuard guard(m_login_mutex);
    m_cid_name = cid.name != nullptr ? cid.name : "";
    m_has_cid = true;
    return 0;
}

Component::ClassID CRPCSession::GetTargetClassID(Component::ClassID& out)
{
    Infra::CGuard guard(m_login_mutex);
    if (!m_has_cid) {
        RPC_ERROR("this:%p,m_cid is null! return empty cid\n", static_cast<void*>(this));
        out = Component::ClassID("");
        return out;
    }
    out = Component::ClassID(m_cid_name.c_str());
    return out;
}

int CRPCSession::SetClientID(int id)
{
    Infra::CGuard guard(m_login_mutex);
    m_client_id = id;
    return 0;
}

int CRPCSession::GetClientID()
{
    Infra::CGuard guard(m_login_mutex);
    return m_client_id;
}

} // namespace RPCFramework
} // namespace Zolva
