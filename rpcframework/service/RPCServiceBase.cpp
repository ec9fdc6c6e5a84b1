#include "rpcframework/service/RPCServiceBase.h"

#include <cstring>
#include <map>

#include <json/value.h>

#include "infra/infra3/Error.h"
#include "infra/infra3/Mutex.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcframework/common/RPCLog.h"
#include "rpcframework/server/RPCSession.h"

namespace Zolva {
namespace RPCFramework {

struct CRPCServiceBase::Internal {
    int callCount = 0;
    Infra::CMutex callCountMutex;
    CRPCSession* session = nullptr;
    Json::Value authority;
    CRPCServiceBase* upperService = nullptr;
    Infra::CMutex linkMutex;
    std::map<std::string, MethodInfo> methods;
    std::map<std::string, CRPCServiceBase*> subServices;
    Infra::CMutex mapMutex;
};

CRPCServiceBase::CRPCServiceBase() : m_internal(new Internal)
{
    AddMethod("listMethod", &CRPCServiceBase::ListMethods);
}

CRPCServiceBase::~CRPCServiceBase()
{
    delete m_internal;
}

int CRPCServiceBase::OnUnknownMethod(const Json::Value&, const Memory::CPacket&, Json::Value& response,
                                     Memory::CPacket&)
{
    response["result"] = false;
    Infra::setLastError(RPC_ERROR_METHOD_NOT_FOUND);
    return CALL_REPLY;
}

int CRPCServiceBase::Init(const Json::Value&)
{
    return 0;
}

void CRPCServiceBase::Close()
{
    {
        Infra::CGuard guard(m_internal->linkMutex);
        ZOLVA_ASSERT(m_internal->session == NULL);
        m_internal->upperService = nullptr;
    }
    delete this;
}

int CRPCServiceBase::AddMethod(const char* name, Method handler, const char* help, const char* signature)
{
    ZOLVA_ASSERT(name != NULL && handler != NULL);
    Infra::CGuard guard(m_internal->mapMutex);
    if (m_internal->methods.count(name) != 0)
        return -1;
    MethodInfo& info = m_internal->methods[name];
    info.handler = handler;
    info.help = help != nullptr ? help : "";
    info.signature = signature != nullptr ? signature : "";
    return 0;
}

int CRPCServiceBase::AddSubService(const char* name, CRPCServiceBase* service)
{
    ZOLVA_ASSERT(name != NULL && service != NULL);
    Infra::CGuard guard(m_internal->mapMutex);
    return m_internal->subServices.emplace(name, service).second ? 0 : -1;
}

void CRPCServiceBase::SetUpperService(CRPCServiceBase* service)
{
    ZOLVA_ASSERT(service != NULL);
    Infra::CGuard guard(m_internal->linkMutex);
    m_internal->upperService = service;
}

CRPCServiceBase::Method CRPCServiceBase::GetMethod(const char* name)
{
    ZOLVA_ASSERT(name != NULL);
    Infra::CGuard guard(m_internal->mapMutex);
    auto it = m_internal->methods.find(name);
    return it != m_internal->methods.end() ? it->second.handler : nullptr;
}

std::string CRPCServiceBase::GetMethodHelpInfo(const char* name)
{
    ZOLVA_ASSERT(name != NULL);
    Infra::CGuard guard(m_internal->mapMutex);
    auto it = m_internal->methods.find(name);
    return it != m_internal->methods.end() ? it->second.help : std::string();
}

std::string CRPCServiceBase::GetMethodSignature(const char* name)
{
    ZOLVA_ASSERT(name != NULL);
    Infra::CGuard guard(m_internal->mapMutex);
    auto it = m_internal->methods.find(name);
    return it != m_internal->methods.end() ? it->second.signature : std::string();
}

CRPCServiceBase* CRPCServiceBase::GetSubService(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The name comes from a request: one without "." names no child.
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr)
        return nullptr;
    Infra::CGuard guard(m_internal->mapMutex);
    auto it = m_internal->subServices.find(std::string(name, dot));
    return it != m_internal->subServices.end() ? it->second : nullptr;
}

int CRPCServiceBase::_Method_Call(const Json::Value& request, const Memory::CPacket& requestExt,
                                  Json::Value& response, Memory::CPacket& responseExt)
{
    const std::string name = Utils::jsonGetString(request, "method");
    Method handler = GetMethod(name.c_str());
    if (handler != nullptr)
        return (this->*handler)(request, requestExt, response, responseExt);
    CRPCServiceBase* child = GetSubService(name.c_str());
    if (child != nullptr) {
        const int result = child->_Method_Call(request, requestExt, response, responseExt);
        if (result == CALL_LOGIN_DONE) {
            // The session knows only the top service and takes the
            // authority from there.
            Json::Value authority;
            child->GetAuthority(authority);
            SetAuthority(authority);
        }
        return result;
    }
    RPC_WARN("this:%p,GetSubService failed! method not found! service: %s\n", static_cast<void*>(this), name.c_str());
    return OnUnknownMethod(request, requestExt, response, responseExt);
}

int CRPCServiceBase::ListMethods(const Json::Value&, const Memory::CPacket&, Json::Value& response,
                                 Memory::CPacket&)
{
    Json::Value names(Json::arrayValue);
    {
        Infra::CGuard guard(m_internal->mapMutex);
        for (const auto& entry : m_internal->methods)
            names.append(entry.first);
    }
    response["result"] = true;
    response["params"]["Method"] = names;
    return CALL_REPLY;
}

void CRPCServiceBase::AttachSession(CRPCSession* session)
{
    Infra::CGuard guard(m_internal->linkMutex);
    m_internal->session = session;
}

void CRPCServiceBase::DetachSession()
{
    Infra::CGuard guard(m_internal->linkMutex);
    m_internal->session = nullptr;
}

int CRPCServiceBase::EnterCall(bool enter)
{
    Infra::CGuard guard(m_internal->callCountMutex);
    m_internal->callCount += enter ? 1 : -1;
    return m_internal->callCount;
}

int CRPCServiceBase::GetCallCount()
{
    Infra::CGuard guard(m_internal->callCountMutex);
    return m_internal->callCount;
}

void CRPCServiceBase::SetAuthority(const Json::Value& authority)
{
    Infra::CGuard guard(m_internal->linkMutex);
    m_internal->authority = authority;
}

int CRPCServiceBase::GetAuthority(Json::Value& out)
{
    Infra::CGuard guard(m_internal->linkMutex);
    out = m_internal->authority;
    return 0;
}

// Every forwarder holds the link lock while it uses the session, so that the
// session's DetachSession (and the deletion that follows it) waits for a
// forward in progress. The session operations reached here take none of the
// session's request lock.

int CRPCServiceBase::Notify(Json::Value& message, Memory::CPacket* ext, int code)
{
    Infra::CGuard guard(m_internal->linkMutex);
    if (m_internal->session != nullptr)
        return m_internal->session->SendNotify(message, ext, code, this);
    if (m_internal->upperService != nullptr)
        return m_internal->upperService->Notify(message, ext, code);
    return -1;
}

int CRPCServiceBase::SendStream(Json::Value& message, Memory::CPacket* first, Memory::CPacket* second)
{
    Infra::CGuard guard(m_internal->linkMutex);
    if (m_internal->session != nullptr)
        return m_internal->session->SendStream(message, first, second);
    if (m_internal->upperService != nullptr)
        return m_internal->upperService->SendStream(message, first, second);
    return -1;
}

void CRPCServiceBase::CloseSession()
{
    Infra::CGuard guard(m_internal->linkMutex);
    if (m_internal->session != nullptr) {
        m_internal->session->Close();
        m_internal->session = nullptr;
    } else if (m_internal->upperService != nullptr) {
        m_internal->upperService->CloseSession();
        m_internal->upperService = nullptr;
    }
}

int CRPCServiceBase::AllocSID()
{
    Infra::CGuard guard(m_internal->linkMutex);
    if (m_internal->session != nullptr)
        return m_internal->session->AllocSID();
    if (m_internal->upperService != nullptr)
        return m_internal->upperService->AllocSID();
    return -1;
}

int CRPCServiceBase::AllocSessionID()
{
    Infra::CGuard guard(m_internal->linkMutex);
    if (m_internal->session != nullptr) {
        const int id = m_internal->session->AllocSessionID();
        RPC_DEBUG("this:%p,session_id: %d, CRPCSession: %p\n", static_cast<void*>(this), id,
                  static_cast<void*>(m_internal->session));
        return id;
    }
    if (m_internal->upperService != nullptr) {
        const int id = m_internal->upperService->AllocSessionID();
        RPC_DEBUG("this:%p,session_id: %d, CRPCServiceBase: %p\n", static_cast<void*>(this), id,
                  static_cast<void*>(m_internal->upperService));
        return id;
    }
    return -1;
}

int CRPCServiceBase::SetTargetClassID(const Component::ClassID& cid)
{
    Infra::CGuard guard(m_internal->linkMutex);
    if (m_internal->session != nullptr)
        return m_internal->session->SetTargetClassID(cid);
    if (m_internal->upperService != nullptr)
        return m_internal->upperService->SetTargetClassID(cid);
    return -1;
}

Component::ClassID CRPCServiceBase::GetTargetClassID()
{
    Infra::CGuard guard(m_internal->linkMutex);
    Component::ClassID cid("");
    if (m_internal->session != nullptr)
        return m_internal->session->GetTargetClassID(cid);
    if (m_internal->upperService != nullptr)
        return m_internal->upperService->GetTargetClassID();
    return cid;
}

int CRPCServiceBase::SetClientID(int id)
{
    Infra::CGuard guard(m_internal->linkMutex);
    if (m_internal->session != nullptr)
        return m_internal->session->SetClientID(id);
    if (m_internal->upperService != nullptr)
        return m_internal->upperService->SetClientID(id);
    return -1;
}

int CRPCServiceBase::GetClientID()
{
    Infra::CGuard guard(m_internal->linkMutex);
    if (m_internal->session != nullptr)
        return m_internal->session->GetClientID();
    if (m_internal->upperService != nullptr)
        return m_internal->upperService->GetClientID();
    return -1;
}

void CRPCServiceBase::GetPeerAddress(char* buffer, int size)
{
    Infra::CGuard guard(m_internal->linkMutex);
    if (m_internal->session != nullptr && size > 0)
        m_internal->session->GetPeerAddress(buffer, static_cast<unsigned>(size));
}

void CRPCServiceBase::GetSessionDebugInfo(Json::Value& out)
{
    Infra::CGuard guard(m_internal->linkMutex);
    if (m_internal->session != nullptr)
        m_internal->session->GetSessionDebugInfo(out);
}

bool CRPCServiceBase::IsNetworkSession()
{
    Infra::CGuard guard(m_internal->linkMutex);
    if (m_internal->session != nullptr)
        return m_internal->session->IsNetworkSession();
    if (m_internal->upperService != nullptr)
        return m_internal->upperService->IsNetworkSession();
    return false;
}

} // namespace RPCFramework
} // namespace Zolva
