#include "rpcframework/server/RPCServer.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include <json/value.h>

#include "infra/component/Component.h"
#include "infra/infra3/Assert.h"
#include "infra/infra3/Mutex.h"
#include "infra/utils/JsonRead.h"
#include "netframework/SockAcceptor.h"
#include "netframework/SockAddrStorage.h"
#include "netframework/SockStream.h"
#include "rpcframework/common/JsonText.h"
#include "rpcframework/common/RPCConsole.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcframework/common/RPCLog.h"
#include "rpcframework/common/RPCPacket.h"
#include "rpcframework/common/RPCState.h"
#include "rpcframework/server/RPCSession.h"
#include "rpcframework/server/RPCThreadPool.h"
#include "rpcframework/service/OptionalComponents.h"
#include "rpcframework/service/RPCServiceBase.h"
#include "rpcframework/service/ServiceSupplier.h"

namespace Zolva {
namespace RPCFramework {

namespace {

// What every user of the framework shares, whichever server made it.
struct ProcessState {
    Infra::CMutex serverMutex;
    std::map<std::string, CServiceSupplier*> suppliers;
    std::string version = "The Server Not Set A Version!\n";
    CRPCServer* instance = nullptr;
    Infra::CMutex priorityMutex;
    std::list<std::string> priorityMethods;
};

ProcessState& processState()
{
    static ProcessState* s = new ProcessState;
    return *s;
}

void supplierStateProvider(Json::Value& member)
{
    Json::Value state;
    CRPCServer::GetSupplierState(state);
    member = state["Supplier"];
}

} // namespace

struct CRPCServer::Internal {
    NetFramework::CSockAcceptor acceptor;
    NetFramework::CSockAddrStorage address;
    Infra::CMutex acceptMutex;
    // The timer that ends a pause of the listener; 0 while it is watched.
    int pauseTimer = 0;
    bool ownsPool = false;
};

CRPCServer::CRPCServer() : m_internal(new Internal)
{
    RPC_INFO("this:%p,RPCServer create.\n", static_cast<void*>(this));
    Component::TComPtr<WebApp::IWebApp> web = Component::getLocalInstance<WebApp::IWebApp>();
    if (!web) {
        RPC_WARN("this:%p,RPCServer 5000 port reuse 80 failed!\n", static_cast<void*>(this));
    } else {
        web->registerPortReuse(WebApp::IWebApp::PortReuseHandler(&CRPCServer::portReuseRPCRequest, this),
                               WebApp::IWebApp::PortReuseFilter(&portReuseFilterRPCRequest));
    }
    RegisterSupplier("global", createGlobalServiceSupplier());
}

CRPCServer::~CRPCServer()
{
    ProcessState& s = processState();
    // The pool is stopped outside the server lock: a worker may be waiting
    // for that lock in GetService, and the stop waits for the worker.
    if (m_internal->ownsPool)
        CRPCThreadPool::DestroyThreadPool();
    {
        Infra::CGuard guard(s.serverMutex);
        // A server that never ran (its port was taken) leaves the running
        // server's suppliers alone.
        if (s.instance == this) {
            for (auto& entry : s.suppliers)
                delete entry.second;
            s.suppliers.clear();
            routeMapsChanged();
            s.instance = nullptr;
            setRPCStateProvider("Supplier", RPCStateProvider());
        }
    }
    delete m_internal;
    RPC_INFO("this:%p,RPCServer delete!\n", static_cast<void*>(this));
}

CRPCServer* CRPCServer::CreateSvr(const NetFramework::CSockAddr& address, int threads, const char* version)
{
    CRPCServer* server = new CRPCServer;
    if (server->Init(address) != 0) {
        RPC_WARN("RPCServer init error!\n");
        server->Close();
        return nullptr;
    }
    registerRPCCmd();
    registerRPCErrorCodes();
    ProcessState& s = processState();
    {
        Infra::CGuard guard(s.serverMutex);
        s.version = version != nullptr ? version : "The Server Not Set A Version!\n";
    }
    // Without workers no request would ever be answered: the start fails.
    if (threads <= 0 || !CRPCThreadPool::CreateThreadPool(static_cast<unsigned>(threads))) {
        RPC_WARN("RPCServer init error!\n");
        server->Close();
        return nullptr;
    }
    server->m_internal->ownsPool = true;
    {
        Infra::CGuard guard(s.serverMutex);
        s.instance = server;
        // A server closed before this one may have ended meanwhile and taken
        // the process-wide suppliers with it, the "global" this one gave
        // included: without it nobody could log in.
        if (s.suppliers.count("global") == 0) {
            CServiceSupplier* global = createGlobalServiceSupplier();
            if (global != nullptr) {
                s.suppliers.emplace("global", global);
                routeMapsChanged();
            }
        }
    }
    setRPCStateProvider("Supplier", RPCStateProvider(&supplierStateProvider));
    return server;
}

CRPCServer* CRPCServer::CreateDefaultSvr(const NetFramework::CSockAddr& address, const char* version)
{
    return CreateSvr(address, 4, version);
}

CRPCServer* CRPCServer::instance()
{
    ProcessState& s = processState();
    Infra::CGuard guard(s.serverMutex);
    return s.instance;
}

bool CRPCServer::CreateThreadPool(int count)
{
    RPC_TRACE_INFO(rpcTraceServer, "this: %p, create thread pool, num: %d\n", static_cast<void*>(this), count);
    return true;
}

int CRPCServer::RegisterSupplier(const char* name, CServiceSupplier* supplier)
{
    if (name == nullptr || supplier == nullptr)
        return -1;
    ProcessState& s = processState();
    Infra::CGuard guard(s.serverMutex);
    auto inserted = s.suppliers.emplace(name, supplier);
    if (inserted.second)
        routeMapsChanged();
    // The server owns what it is given; a supplier refused for a taken name
    // would otherwise be lost.
    else if (inserted.first->second != supplier)
        delete supplier;
    return 0;
}

CRPCServiceBase* CRPCServer::GetService(const char* name)
{
    if (name == nullptr) {
        RPC_ERROR("input name is NULL!\n");
        return nullptr;
    }
    ProcessState& s = processState();
    Infra::CGuard guard(s.serverMutex);
    for (auto& entry : s.suppliers) {
        Json::Value routeMap;
        entry.second->GetRouteMap(routeMap);
        ZOLVA_ASSERT(routeMap["Service"].isString() && routeMap["SubServices"].isArray());
        if (routeMap["Service"].asString() == name) {
            CRPCServiceBase* service = entry.second->CreateService();
            RPC_TRACE_INFO(rpcTraceServer, "create service[%s]: %p\n", name, static_cast<void*>(service));
            return service;
        }
    }
    RPC_WARN("service[%s] not found in supplier map!\n", name);
    return nullptr;
}

void CRPCServer::prepareSession(CRPCSession* session)
{
    ProcessState& s = processState();
    // Gathered first: a session's lock is never taken under the server's
    // (a session's request takes the server's lock under its own).
    std::vector<Json::Value> routeMaps;
    GetRouteMaps(routeMaps);
    for (Json::Value& routeMap : routeMaps)
        session->SetRouteMap(routeMap);
    std::list<std::string> priorityMethods;
    {
        Infra::CGuard guard(s.priorityMutex);
        priorityMethods = s.priorityMethods;
    }
    if (!priorityMethods.empty())
        session->SetPriorityMethods(priorityMethods);
}

void CRPCServer::CreateSession(NetFramework::CSockStream* sock, const char* bytes, int length)
{
    CRPCSession* session = new CRPCSession;
    prepareSession(session);
    if (session->Start(sock, bytes, length) != 0) {
        // The session never took the socket: the connection ends here, and
        // the session ends through its own close.
        delete sock;
        session->CloseSession();
    }
}

Memory::TSharedPtr<CRPCSession> CRPCServer::CreateInprocSession(int handlerId)
{
    CRPCSession* session = new CRPCSession;
    prepareSession(session);
    session->SetInprocID(handlerId);
    return Memory::TSharedPtr<CRPCSession>(session, CRPCSession::Destructor());
}

bool CRPCServer::sendMessage(const Memory::TSharedPtr<CRPCSession>& session, const MessageNodePtr& message)
{
    CRPCServer* server = instance();
    if (server == nullptr) {
        RPC_WARN("m_rpcServer is NULL!\n");
        return false;
    }
    if (rpcTraceOn(rpcTraceMessage) && message)
        RPC_INFO("inproc send message: %s\n", jsonLogText(message->message).c_str());
    return server->send(session, message);
}

bool CRPCServer::send(const Memory::TSharedPtr<CRPCSession>& session, const MessageNodePtr& message)
{
    if (!session) {
        RPC_WARN("this:%p,input rpcSession is NULL!\n", static_cast<void*>(this));
        return false;
    }
    session->proc_data_arrive(message);
    return true;
}

int CRPCServer::portReuseRPCRequest(int handle, const char* bytes, int length)
{
    Infra::CGuard guard(m_internal->acceptMutex);
    NetFramework::CSockStream* sock = new NetFramework::CSockStream;
    if (sock->Attach(handle) < 0) {
        RPC_WARN("this:%p,RPCServer portReuseRPCRequest failed\n", static_cast<void*>(this));
        sock->Detach();
        delete sock;
        return -1;
    }
    CreateSession(sock, bytes, length);
    return 0;
}

int CRPCServer::ResolveDeviceLogin(const char*, Component::ClassID&, Component::ServerInfo&)
{
    ProcessState& s = processState();
    Infra::CGuard guard(s.serverMutex);
    return static_cast<int>(RPC_ERROR_METHOD_NOT_FOUND);
}

void CRPCServer::GetSupplierState(Json::Value& out)
{
    ProcessState& s = processState();
    Infra::CGuard guard(s.serverMutex);
    Json::Value& list = out["Supplier"];
    list = Json::Value(Json::arrayValue);
    Json::ArrayIndex i = 0;
    for (auto& entry : s.suppliers) {
        Json::Value routeMap;
        entry.second->GetRouteMap(routeMap);
        list[i]["Name"] = entry.first;
        list[i]["Services"] = routeMap;
        ++i;
    }
}

void CRPCServer::GetRouteMaps(std::vector<Json::Value>& routeMaps)
{
    ProcessState& s = processState();
    Infra::CGuard guard(s.serverMutex);
    routeMaps.reserve(routeMaps.size() + s.suppliers.size());
    for (auto& entry : s.suppliers) {
        routeMaps.emplace_back();
        entry.second->GetRouteMap(routeMaps.back());
    }
}

std::string CRPCServer::GetVersion()
{
    ProcessState& s = processState();
    Infra::CGuard guard(s.serverMutex);
    return s.version;
}

int CRPCServer::GetListenPort()
{
    NetFramework::CSockAddrStorage local;
    if (m_internal->acceptor.GetLocalAddr(local) < 0)
        return -1;
    return local.GetPort();
}

int CRPCServer::Init(const NetFramework::CSockAddr& address)
{
    ProcessState& s = processState();
    Infra::CGuard guard(s.serverMutex);
    if (m_internal->acceptor.IsValid()) {
        UnregisterSock(m_internal->acceptor);
        m_internal->acceptor.Close();
    }
    if (m_internal->acceptor.Open(address) < 0) {
        RPC_WARN("this:%p,Open server local port error!\n", static_cast<void*>(this));
        return -1;
    }
    sockaddr_storage raw{};
    if (address.GetAddr(reinterpret_cast<sockaddr*>(&raw)) != nullptr)
        m_internal->address.SetAddr(reinterpret_cast<sockaddr*>(&raw));
    RegisterSock(m_internal->acceptor, READ_MASK, 0);
    return 0;
}

int CRPCServer::handle_input(int fd)
{
    if (fd != m_internal->acceptor.GetHandle())
        return 0;
    // The accept mutex also keeps Close from closing the listener under a
    // running accept.
    Infra::CGuard guard(m_internal->acceptMutex);
    // A burst is taken in few events: each event costs a hand-over between
    // the reactor's threads, and a listener taking one connection per event
    // lets its backlog overflow under a flood.
    constexpr int kAcceptsPerEvent = 64;
    for (int i = 0; i < kAcceptsPerEvent && m_internal->acceptor.IsValid(); ++i) {
        NetFramework::CSockStream* sock = new NetFramework::CSockStream;
        NetFramework::CSockAddrStorage remote;
        if (m_internal->acceptor.Accept(*sock, &remote) < 0) {
            const int error = errno;
            delete sock;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return 0;
            if (NetFramework::CSockAcceptor::OutOfResources(error) && pauseAccepts(error))
                return 0;
            RPC_WARN("this:%p,accept failed! handle: %d\n", static_cast<void*>(this), fd);
            return -1;
        }
        CreateSession(sock, nullptr, 0);
    }
    return 0;
}

bool CRPCServer::pauseAccepts(int error)
{
    // The connection stays queued and the listener reads as ready at once:
    // it is left unwatched until the timer, and the reactor serves the
    // sessions meanwhile.
    if (m_internal->pauseTimer != 0) {
        RemoveSock(m_internal->acceptor, READ_MASK);
        return true;
    }
    const int timer = SetTimer(static_cast<int64_t>(NetFramework::CSockAcceptor::kPauseMs) * 1000);
    if (timer == -1)
        return false;
    RemoveSock(m_internal->acceptor, READ_MASK);
    m_internal->pauseTimer = timer;
    RPC_WARN("this:%p,accept failed: %s, new connections wait %d ms\n", static_cast<void*>(this),
             std::strerror(error), NetFramework::CSockAcceptor::kPauseMs);
    return true;
}

int64_t CRPCServer::handle_timeout(int id)
{
    Infra::CGuard guard(m_internal->acceptMutex);
    if (id == m_internal->pauseTimer) {
        m_internal->pauseTimer = 0;
        if (m_internal->acceptor.IsValid())
            RegisterSock(m_internal->acceptor, READ_MASK, 0);
    }
    return -1;  // a pause timer fires once
}

void CRPCServer::Close()
{
    {
        Infra::CGuard guard(m_internal->acceptMutex);
        if (m_internal->acceptor.IsValid()) {
            UnregisterSock(m_internal->acceptor);
            m_internal->acceptor.Close();
        }
    }
    // After this the reactor may delete the server at any moment.
    CNetHandler::Close();
}

int CRPCServer::handle_close(NetFramework::CNetHandler*)
{
    delete this;
    return 0;
}

} // namespace RPCFramework
} // namespace Zolva
