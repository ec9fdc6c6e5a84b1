#include "rpcframework/server/RPCSession.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <random>
#include <typeinfo>
#include <vector>

#include <openssl/rand.h>

#include "app/local/IConfigManager.h"
#include "infra/component/Client.h"
#include "infra/component/Component.h"
#include "infra/infra3/Time.h"
#include "infra/infra3/Error.h"
#include "infra/utils/JsonRead.h"
#include "netframework/NetThread.h"
#include "netframework/SockAddrStorage.h"
#include "netframework/SockStream.h"
#include "rpcframework/common/JsonText.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcframework/common/RPCLog.h"
#include "rpcframework/common/RPCUniformStream.h"
#include "rpcframework/server/RPCServer.h"
#include "rpcframework/server/RPCSessionUtil.h"
#include "rpcframework/server/RPCThreadPool.h"
#include "rpcframework/server/SessionManager.h"
#include "rpcframework/service/RPCServiceBase.h"
#include "rpcframework/service/ServiceSupplier.h"

namespace Zolva {
namespace RPCFramework {

namespace {

const char* className(CRPCServiceBase* service)
{
    return typeid(*service).name();
}

int32_t randomSessionId()
{
    for (;;) {
        uint32_t value = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) {
            std::random_device device;
            value = device();
        }
        // Positive, so that peers reading it as a signed or unsigned number
        // send back the same value.
        value &= 0x7fffffffu;
        if (value != 0)
            return static_cast<int32_t>(value);
    }
}

// Seconds a network session may take to log in, and a message may stay
// partly received: "LoginTimeout" and "ReceiveTimeout" of the table
// "_RPCServer_" (60 each; 0 or less turns the check off).
constexpr int kDefaultGuardSeconds = 60;

void readGuardSeconds(int& login, int& receive)
{
    login = kDefaultGuardSeconds;
    receive = kDefaultGuardSeconds;
    Component::TComPtr<Manager::IConfigManager> config = Component::getLocalInstance<Manager::IConfigManager>();
    Json::Value table;
    if (!config || !config->getConfig("_RPCServer_", table))
        return;
    const Json::Value& l = Utils::jsonMember(table, "LoginTimeout");
    const Json::Value& r = Utils::jsonMember(table, "ReceiveTimeout");
    if (l.isIntegral() && !l.isBool())
        login = Utils::jsonToInt(l);
    if (r.isIntegral() && !r.isBool())
        receive = Utils::jsonToInt(r);
}

} // namespace

void CRPCSession::Destructor::operator()(CRPCSession* session) const
{
    if (session != nullptr)
        session->CloseSession();
}

// Taken before the server gives the session its route maps: a change made
// meanwhile is either in them or read again at the next miss.
CRPCSession::CRPCSession() : m_routes_generation(routeMapsGeneration())
{
    RPC_TRACE("this:%p,CRPCSession create\n", static_cast<void*>(this));
    CSessionManager::instance()->addSession(this);
}

CRPCSession::~CRPCSession()
{
    CSessionManager::instance()->removeSession(this);
    if (m_uniform_stream != nullptr) {
        m_uniform_stream->Close();
        m_uniform_stream = nullptr;
    }
    {
        Infra::CGuard guard(m_response_mutex);
        m_response_list.clear();
    }
    for (auto& entry : m_service_map)
        RPC_FATAL("this:%p,error, service:%s not deleted\n", static_cast<void*>(this), entry.first.c_str());
    m_service_map.clear();
    RPC_TRACE("this:%p,CRPCSession delete!\n", static_cast<void*>(this));
}

int CRPCSession::Start(NetFramework::CSockStream* sock, const char* bytes, int length)
{
    if (sock == nullptr) {
        RPC_ERROR("this:%p,stream is NULL.\n", static_cast<void*>(this));
        return -1;
    }
    NetFramework::CSockAddrStorage remote;
    char ip[64] = {};
    if (sock->GetRemoteAddr(remote) < 0 || remote.GetIpStr(ip, sizeof ip) == nullptr) {
        RPC_WARN("this:%p,get remote address error!\n", static_cast<void*>(this));
        return -1;
    }
    CRPCUniformStream* stream = new CRPCUniformStream("Server");
    m_remote_ip = ip;
    m_uniform_stream = stream;
    stream->AttachProc(CRPCUniformStream::Receiver(&CRPCSession::on_data_arrive, this));
    // An unauthenticated peer gets small messages, a deadline for its login
    // and its answers when it stops sending.
    stream->SetMessageLimit(kLoginMessageLimit);
    stream->SetAnswerAfterInputEnd(true);
    int loginSeconds = 0;
    int receiveSeconds = 0;
    readGuardSeconds(loginSeconds, receiveSeconds);
    {
        Infra::CGuard guard(m_mutex);
        m_login_limit_ms = loginSeconds > 0 ? static_cast<uint64_t>(loginSeconds) * 1000 : 0;
        m_receive_limit_ms = receiveSeconds > 0 ? static_cast<uint64_t>(receiveSeconds) * 1000 : 0;
        m_started_ms = Infra::CTime::getCurrentMilliSecond();
    }
    // Until its login it counts against its address (from before its first
    // request can run).
    CSessionManager::instance()->admitUnauthenticated(this, m_remote_ip);
    // The session may end on a reactor thread as soon as the stream has the
    // socket; the reactor waits while it is marked busy.
    SetProcessState(true);
    if (stream->Attach(GetID(), sock, bytes, length) != 0) {
        // The stream did not take the socket; the caller still owns it.
        stream->DetachProc(CRPCUniformStream::Receiver(&CRPCSession::on_data_arrive, this));
        SetProcessState(false);
        return -1;
    }
    {
        Infra::CGuard guard(m_mutex);
        const uint64_t shortest = std::min(m_login_limit_ms != 0 ? m_login_limit_ms : UINT64_MAX,
                                           m_receive_limit_ms != 0 ? m_receive_limit_ms : UINT64_MAX);
        if (shortest != UINT64_MAX && m_state == stateOpen) {
            // A fifth of the shortest limit, at least a fifth of a second.
            const int64_t period = static_cast<int64_t>(std::max<uint64_t>(shortest / 5, 200)) * 1000;
            const int timer = SetTimer(period);
            m_guard_timer = timer != -1 ? timer : 0;
        }
    }
    SetProcessState(false);
    return 0;
}

int64_t CRPCSession::handle_timeout(int id)
{
    Infra::CGuard guard(m_mutex);
    if (id != m_guard_timer || m_state != stateOpen) {
        if (id == m_guard_timer)
            m_guard_timer = 0;
        return -1;
    }
    const int64_t next = check_guard();
    if (next < 0)
        m_guard_timer = 0;
    return next;
}

int64_t CRPCSession::check_guard()
{
    const uint64_t now = Infra::CTime::getCurrentMilliSecond();
    const bool loggedIn = !m_authority.isNull();
    if (!loggedIn && m_login_limit_ms != 0 && now - m_started_ms >= m_login_limit_ms) {
        RPC_WARN("this:%p,no login within %llu ms from %s, closing\n", static_cast<void*>(this),
                 static_cast<unsigned long long>(m_login_limit_ms), m_remote_ip.c_str());
        Close();
        return -1;
    }
    if (m_receive_limit_ms != 0 && m_uniform_stream != nullptr &&
        m_uniform_stream->PartialMessageAgeMs() >= m_receive_limit_ms) {
        RPC_WARN("this:%p,message from %s incomplete for %llu ms, closing\n", static_cast<void*>(this),
                 m_remote_ip.c_str(), static_cast<unsigned long long>(m_receive_limit_ms));
        Close();
        return -1;
    }
    if (loggedIn && m_receive_limit_ms == 0)
        return -1;
    return 0;
}

int CRPCSession::SetRouteMap(Json::Value& routeMap)
{
    Infra::CGuard guard(m_mutex);
    add_routes(routeMap);
    return 0;
}

void CRPCSession::add_routes(const Json::Value& routeMap)
{
    const Json::Value& service = Utils::jsonMember(routeMap, "Service");
    const Json::Value& subServices = Utils::jsonMember(routeMap, "SubServices");
    ZOLVA_ASSERT(service.isString() && subServices.isArray());
    for (const Json::Value& name : subServices) {
        if (name.isString())
            m_route_map.emplace(name.asString(), service.asString());
    }
}

void CRPCSession::refresh_routes()
{
    // Only when what the suppliers offer has changed since the last reading:
    // a name nobody offers costs a lookup, not a reading of every map.
    const uint64_t generation = routeMapsGeneration();
    if (generation == m_routes_generation)
        return;
    // The server's lock under the session's, as a service made for the
    // session takes it; the suppliers' maps are merged in the table's order,
    // so a name two suppliers list keeps the first, as at the session's start.
    std::vector<Json::Value> routeMaps;
    CRPCServer::GetRouteMaps(routeMaps);
    for (const Json::Value& routeMap : routeMaps)
        add_routes(routeMap);
    m_routes_generation = generation;
}

void CRPCSession::SetPriorityMethods(const std::list<std::string>& methods)
{
    Infra::CGuard guard(m_priority_mutex);
    m_priority_methods = methods;
}

void CRPCSession::SetInprocID(int id)
{
    Infra::CGuard guard(m_mutex);
    m_inproc_id = id;
}

void CRPCSession::on_data_arrive(MessageNodePtr message)
{
    proc_data_arrive(message);
}

namespace {

// A request run by the reactor thread that received it, once the stream's
// receive has returned: no hand-over to a worker and back.
struct DeferredRequest {
    CRPCSession* session;
    MessageNodePtr message;
};

// Requests being run that way at once: the rest of the reactor's threads
// stay free for the other connections whatever the services do.
std::atomic<int> g_inlineRequests{0};

int inlineRequestLimit()
{
    const int threads = NetFramework::CNetThread::ThreadCount();
    return threads > 2 ? threads / 2 : 1;
}

} // namespace

void CRPCSession::run_deferred(void* argument)
{
    DeferredRequest* request = static_cast<DeferredRequest*>(argument);
    request->session->run_task(request->message, false);
    delete request;
    --g_inlineRequests;
}

bool CRPCSession::proc_data_arrive(MessageNodePtr message)
{
    // Runs on the thread that delivers the message, without the session
    // lock: a teardown holding it waits for this receiver to return.
    bool high = false;
    if (message && message->message.isObject()) {
        const Json::Value& method = Utils::jsonMember(message->message, "method");
        if (method.isString()) {
            const std::string name = method.asString();
            Infra::CGuard guard(m_priority_mutex);
            for (const std::string& entry : m_priority_methods) {
                if (entry == name) {
                    high = true;
                    break;
                }
            }
        }
    }
    // A request that nothing of this session waits ahead of in the pool is
    // answered by the reactor thread that received it, right after the
    // receive: ahead of it there is at most a request being run, which the
    // session lock serialises as before. Behind it the socket is not read
    // again until it has started, so the session's order stays.
    bool defer = false;
    {
        Infra::CGuard guard(m_task_mutex);
        ++m_task_count;
        // Only a network session's requests: an in-process caller may wait
        // for its answer on the very thread that would run it.
        const bool eligible = !high && m_queued == 0 && IsNetworkSession() && message && !message->message.isNull();
        // Behind a kept request the next one is kept too, or it could
        // overtake it in the pool; a new run of kept requests starts only
        // while few reactor threads are busy with requests.
        if (eligible && (m_deferred > 0 || g_inlineRequests.load() < inlineRequestLimit())) {
            defer = true;
            ++m_deferred;
            ++g_inlineRequests;
        } else {
            ++m_queued;
        }
    }
    if (defer) {
        DeferredRequest* request = new DeferredRequest{this, message};
        if (NetFramework::CNetThread::DeferAfterEvent(&CRPCSession::run_deferred, request))
            return true;
        // Not a reactor's socket event (an in-process client): the pool.
        delete request;
        --g_inlineRequests;
        Infra::CGuard guard(m_task_mutex);
        --m_deferred;
        ++m_queued;
    }
    const bool queued = CRPCThreadPool::AddTask(this, message, high);
    if (!queued) {
        // A refused task never runs: it must not hold the teardown back.
        Infra::CGuard guard(m_task_mutex);
        --m_task_count;
        --m_queued;
    }
    return queued;
}

bool CRPCSession::proc_task(MessageNodePtr message)
{
    run_task(message, true);
    return true;
}

void CRPCSession::run_task(const MessageNodePtr& message, bool fromPool)
{
    Infra::CGuard guard(m_mutex);
    {
        Infra::CGuard taskGuard(m_task_mutex);
        --m_task_count;
        if (fromPool)
            --m_queued;
        else
            --m_deferred;
    }
    // A request of a closing session is not run: its reply has nowhere to go.
    if (m_state == stateOpen) {
        ++m_running;
        Component::Detail::resetCurrentClient();
        try {
            proc_request_arrive(message->message, message->binary);
        } catch (const std::exception& e) {
            RPC_ERROR("this:%p,request failed with an exception: %s\n", static_cast<void*>(this), e.what());
            sendErrorResponse(message->message, RPC_ERROR_INTERNAL);
        }
        --m_running;
        close_if_drained();
    }
    check_final_close();
}

void CRPCSession::close_if_drained()
{
    if (!m_input_ended || m_state != stateOpen || m_running != 0)
        return;
    {
        Infra::CGuard taskGuard(m_task_mutex);
        if (m_task_count != 0)
            return;
    }
    Close();
}

void CRPCSession::proc_task_withdrawn()
{
    Infra::CGuard guard(m_mutex);
    {
        Infra::CGuard taskGuard(m_task_mutex);
        --m_task_count;
        --m_queued;
    }
    check_final_close();
}

bool CRPCSession::GetResponse(MessageNodePtr& out)
{
    Infra::CGuard guard(m_response_mutex);
    if (m_response_list.empty())
        return false;
    out = m_response_list.front();
    m_response_list.pop_front();
    return true;
}

void CRPCSession::proc_request_arrive(Json::Value& request, Memory::CPacket& attachment)
{
    const int32_t session = m_session.load();
    const Json::Value& sessionValue = Utils::jsonMember(request, "session");
    if (isObjectLike(request) && isIntegral(sessionValue)) {
        const int32_t received = Utils::jsonToInt(sessionValue);
        if (session != 0 && received != session) {
            RPC_WARN("this:%p,session changes, %d to %d! the connection error! request: %s\n",
                     static_cast<void*>(this), session, received, jsonLogText(request).c_str());
            sendErrorResponse(request, RPC_ERROR_INVALID_REQUEST);
            Close();
            return;
        }
    } else if (session != 0) {
        RPC_ERROR("this:%p,request has no session: %s\n", static_cast<void*>(this), jsonLogText(request).c_str());
        sendErrorResponse(request, RPC_ERROR_INVALID_REQUEST);
        Close();
        return;
    }

    if (!request.isObject())
        return;
    const Json::Value& methodValue = Utils::jsonMember(request, "method");
    const Json::Value& idValue = Utils::jsonMember(request, "id");
    if (!methodValue.isString() || (!idValue.isNull() && !isIntegral(idValue))) {
        sendErrorResponse(request, RPC_ERROR_INVALID_REQUEST);
        return;
    }
    const std::string method = methodValue.asString();

    if (startsWith(method, "system.")) {
        if (!m_authority.isNull()) {
            dealSystemCall(request);
            return;
        }
    } else if (!checkAuthority(request)) {
        const unsigned int code = Infra::getLastError();
        sendErrorResponse(request, code);
        if (code == RPC_ERROR_INTERNAL)
            Close();
        return;
    }

    const size_t dot = method.find('.');
    if (dot == std::string::npos) {
        sendErrorResponse(request, RPC_ERROR_INVALID_REQUEST);
        Close();
        return;
    }
    CRPCServiceBase* service = get_service(method.substr(0, dot));
    if (service == nullptr) {
        deal_request(nullptr, request, attachment);
        return;
    }
    service->EnterCall(true);
    deal_request(service, request, attachment);
    service->EnterCall(false);
    release_if_closing(service);
}

CRPCServiceBase* CRPCSession::get_service(const std::string& name)
{
    auto route = m_route_map.find(name);
    if (route == m_route_map.end()) {
        // A client accepted before a service was offered names it for the
        // whole of its connection.
        refresh_routes();
        route = m_route_map.find(name);
    }
    if (route == m_route_map.end()) {
        RPC_WARN("this:%p,service[%s] not found in route map!\n", static_cast<void*>(this), name.c_str());
        return nullptr;
    }
    const std::string& group = route->second;
    auto it = m_service_map.find(group);
    if (it != m_service_map.end())
        return it->second;
    if (m_state != stateOpen)
        return nullptr;
    CRPCServiceBase* service = CRPCServer::GetService(group.c_str());
    if (service == nullptr) {
        RPC_WARN("this:%p,create service[%s] failed!\n", static_cast<void*>(this), name.c_str());
        return nullptr;
    }
    RPC_TRACE_INFO(rpcTraceRequest, "this: %p, create service[%s]: %p\n", static_cast<void*>(this), name.c_str(),
                   static_cast<void*>(service));
    m_service_map[group] = service;
    service->AttachSession(this);
    if (!m_authority.isNull())
        service->Init(m_authority);
    if (group == "global")
        m_global_service = service;
    return service;
}

int CRPCSession::call_service(CRPCServiceBase* service, const Json::Value& request, Memory::CPacket& in,
                              Json::Value& reply, Memory::CPacket& out)
{
    // The session lock is released while the service works, so that a close
    // or another request of this connection can go on; the caller has
    // raised the service's call count, which keeps the teardown from
    // closing it meanwhile.
    m_mutex.leave();
    int ret = CALL_ERROR;
    try {
        ret = service->_Method_Call(request, in, reply, out);
    } catch (const std::exception& e) {
        RPC_ERROR("this:%p,service call failed with an exception: %s\n", static_cast<void*>(this), e.what());
        reply = Json::Value(Json::objectValue);
        reply["result"] = false;
        Infra::setLastError(RPC_ERROR_INTERNAL);
        ret = CALL_REPLY;
    }
    m_mutex.enter();
    return ret;
}

void CRPCSession::deal_request(CRPCServiceBase* service, Json::Value& request, Memory::CPacket& attachment)
{
    Json::Value reply;
    Memory::CPacket replyAttachment;
    const std::string method = Utils::jsonGetString(request, "method");
    if (service == nullptr) {
        reply["result"] = false;
        RPC_WARN("this:%p,service is NULL! method[%s] not found!\n", static_cast<void*>(this), method.c_str());
        Infra::setLastError(RPC_ERROR_METHOD_NOT_FOUND);
        proc_sending(request, reply, replyAttachment);
        return;
    }
    const int id = Utils::jsonGetInt(request, "id");
    Infra::setLastError(RPC_ERROR_UNKNOWN);
    RPC_TRACE_INFO(rpcTraceRequest, "this: %p, request begin, class:%s, method:%s, id=%d\n",
                   static_cast<void*>(this), className(service), method.c_str(), id);
    const int ret = call_service(service, request, attachment, reply, replyAttachment);
    RPC_TRACE_INFO(rpcTraceRequest, "this: %p, request end, class:%s, method:%s, id=%d, ret: %d\n",
                   static_cast<void*>(this), className(service), method.c_str(), id, ret);
    switch (ret) {
    case CALL_ERROR:
        RPC_WARN("this:%p,case CALL_ERROR not supported!\n", static_cast<void*>(this));
        break;
    case CALL_REPLY:
        proc_sending(request, reply, replyAttachment);
        break;
    case CALL_NO_REPLY:
        break;
    case CALL_LOGIN_DONE:
        set_service_auth(service);
        proc_sending(request, reply, replyAttachment);
        break;
    case CALL_REPLY_CLOSE:
        // A peer whose link is closed learns why, even when its request
        // carried no id to answer.
        if (isIntegral(Utils::jsonMember(request, "id")) || reply.isNull())
            proc_sending(request, reply, replyAttachment);
        else
            sendErrorResponse(request, RPC_ERROR_INVALID_REQUEST);
        Close();
        break;
    case CALL_CLOSE:
        Close();
        break;
    default:
        RPC_ERROR("this:%p,service call with unrecognized ret: %d\n", static_cast<void*>(this), ret);
        break;
    }
}

void CRPCSession::proc_sending(const Json::Value& request, Json::Value& reply, Memory::CPacket& attachment)
{
    const Json::Value& id = Utils::jsonMember(request, "id");
    if (!reply.isNull() && isIntegral(id)) {
        reply["session"] = m_session.load();
        reply["id"] = Utils::jsonToInt(id);
        fillResponseError(reply);
        sendResponse(reply, &attachment);
    } else if (Utils::jsonGetString(request, "method") == "devVideoEncode.auth" && !reply.isNull()) {
        reply["session"] = m_session.load();
        fillResponseError(reply);
        sendResponse(reply, &attachment);
    } else {
        RPC_ERROR("this:%p,input request or return response is illegal!\n", static_cast<void*>(this));
    }
}

void CRPCSession::fillResponseError(Json::Value& reply)
{
    bool internal = false;
    if (reply.isObject() && reply.isMember("result")) {
        const Json::Value& result = reply["result"];
        if (result.isBool() || result.type() == Json::intValue || result.type() == Json::uintValue) {
            const bool failed = result.isBool() ? !result.asBool() : Utils::jsonToInt64(result) == 0;
            if (!failed)
                return;
            const unsigned int code = Infra::getLastError();
            reply["error"]["code"] = code;
            reply["error"]["message"] = Infra::getErrorMessage(static_cast<int>(code));
            return;
        }
        internal = true; // a string, real, array, object or null "result"
    } else if (!isObjectLike(reply)) {
        // An array or a scalar cannot carry members: it becomes an error.
        reply = Json::Value(Json::objectValue);
        internal = true;
    }
    if (internal) {
        reply["error"]["code"] = static_cast<unsigned int>(RPC_ERROR_INTERNAL);
        reply["error"]["message"] = Infra::getErrorMessage(static_cast<int>(RPC_ERROR_INTERNAL));
    }
}

void CRPCSession::sendErrorResponse(const Json::Value& request, unsigned int code)
{
    Json::Value reply(Json::objectValue);
    reply["result"] = false;
    reply["error"]["code"] = code;
    reply["error"]["message"] = Infra::getErrorMessage(static_cast<int>(code));
    reply["session"] = m_session.load();
    const Json::Value& id = Utils::jsonMember(request, "id");
    // null where the request has no usable id
    reply["id"] = request.isObject() && isIntegral(id) ? Json::Value(Utils::jsonToInt(id)) : Json::Value();
    sendResponse(reply, nullptr);
}

void CRPCSession::proc_parse_error()
{
    sendErrorResponse(Json::Value(), RPC_ERROR_PARSE);
}

int CRPCSession::sendResponse(const Json::Value& message, Memory::CPacket* attachment)
{
    if (m_inproc_id.load() == 0) {
        if (m_uniform_stream == nullptr)
            return -1;
        return m_uniform_stream->Send(message, attachment);
    }
    MessageNodePtr node(new MessageNode);
    node->message = message;
    if (attachment != nullptr)
        node->binary = *attachment;
    {
        Infra::CGuard guard(m_response_mutex);
        m_response_list.push_back(node);
    }
    if (rpcTraceOn(rpcTraceMessage))
        RPC_INFO("this: %p, inproc response: %s\n", static_cast<void*>(this), jsonLogText(message).c_str());
    Notify(m_inproc_id.load(), MSG_RPCPROXY_MESSAGE_ARRIVE, 0);
    return 0;
}

int CRPCSession::SendNotify(Json::Value& message, Memory::CPacket* attachment, int code, CRPCServiceBase* service)
{
    fillResponseError(message);
    message["session"] = m_session.load();
    if (code != 3)
        return sendResponse(message, attachment);
    // A deferred login: the reactor applies it under the session lock.
    {
        Infra::CGuard guard(m_deferred_mutex);
        m_deferred_authority = Json::Value();
        if (service != nullptr)
            service->GetAuthority(m_deferred_authority);
        m_deferred_response = message;
        m_has_deferred = true;
    }
    Notify(GetID(), MSG_RPCSESSION_SET_AUTH, 0);
    return 0;
}

int CRPCSession::SendStream(Json::Value& message, Memory::CPacket* text, Memory::CPacket* binary)
{
    if (m_uniform_stream == nullptr)
        return -1;
    return m_uniform_stream->Send(message, text, binary);
}

int CRPCSession::AllocSID()
{
    Infra::CGuard guard(m_sid_mutex);
    if (m_sid == 0)
        m_sid = 512;
    m_sid = static_cast<int32_t>(static_cast<uint32_t>(m_sid) + 1u);
    return m_sid;
}

int CRPCSession::AllocSessionID()
{
    // Pipelined first login steps may ask twice: both get the one id.
    Infra::CGuard guard(m_login_mutex);
    if (m_session.load() == 0)
        m_session.store(randomSessionId());
    return m_session.load();
}

void CRPCSession::GetPeerAddress(char* buffer, unsigned length)
{
    if (buffer == nullptr || length == 0)
        return;
    // No session lock: a service asks this while the session may hold its
    // lock and wait for the service. The address is fixed once Start ran.
    const std::string ip = m_inproc_id.load() != 0 ? std::string("127.0.0.1") : m_remote_ip;
    std::memcpy(buffer, ip.data(), std::min<size_t>(ip.size(), length));
}

void CRPCSession::GetSessionDebugInfo(Json::Value& out)
{
    char text[32];
    out = Json::Value(Json::objectValue);
    out["session_id"] = m_session.load();
    out["session_uid"] = GetClientID();
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(this));
    out["this_Session"] = text;
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(m_uniform_stream));
    out["this_uniformStream"] = text;
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(m_global_service));
    out["this_globalService"] = text;
}

bool CRPCSession::IsNetworkSession()
{
    return m_inproc_id.load() == 0;
}

void CRPCSession::Close()
{
    const int inproc = m_inproc_id.load();
    if (inproc == 0) {
        RPC_TRACE_INFO(rpcTraceServer, "this: %p, net session[%d] Close!\n", static_cast<void*>(this),
                       m_session.load());
        Notify(GetID(), MSG_RPCPROXY_CLOSED, 0);
    } else {
        RPC_TRACE_INFO(rpcTraceServer, "this: %p, inproc session[%d] Close!\n", static_cast<void*>(this),
                       m_session.load());
        Notify(inproc, MSG_RPCPROXY_CLOSED, 0);
    }
}

void CRPCSession::CloseSession()
{
    RPC_TRACE_INFO(rpcTraceServer, "this: %p, RPCSession[%d] destroy, CloseSession!\n", static_cast<void*>(this),
                   m_session.load());
    Notify(GetID(), MSG_RPCPROXY_CLOSED, 0);
}

int CRPCSession::handle_message(int from_id, int msg, int)
{
    Infra::CGuard guard(m_mutex);
    if (m_state != stateOpen)
        return 0;
    switch (msg) {
    case MSG_RPCPROXY_CLOSED:
        if (from_id == GetID())
            proc_close();
        else
            Close();
        break;
    case MSG_RPCPROXY_DATA_ARRIVE:
        proc_parse_error();
        break;
    case MSG_RPCPROXY_INPUT_ENDED:
        m_input_ended = true;
        close_if_drained();
        break;
    case MSG_RPCSESSION_SET_AUTH: {
        bool pending = false;
        {
            Infra::CGuard deferred(m_deferred_mutex);
            if (m_has_deferred) {
                m_authority = m_deferred_authority;
                m_login_response = m_deferred_response;
                m_has_deferred = false;
                pending = true;
            }
        }
        if (pending)
            set_service_auth(nullptr);
        break;
    }
    default:
        break;
    }
    return 0;
}

void CRPCSession::proc_close()
{
    if (m_guard_timer != 0) {
        DestroyTimer(m_guard_timer);
        m_guard_timer = 0;
    }
    if (m_uniform_stream != nullptr) {
        m_uniform_stream->DetachProc(CRPCUniformStream::Receiver(&CRPCSession::on_data_arrive, this));
        delete m_uniform_stream->DetachStream();
    }
    for (auto it = m_service_map.begin(); it != m_service_map.end();) {
        CRPCServiceBase* service = it->second;
        if (service->GetCallCount() != 0) {
            ++it;
            continue;
        }
        it = m_service_map.erase(it);
        if (service == m_global_service)
            m_global_service = nullptr;
        service->DetachSession();
        service->Close();
    }
    int queued = 0;
    {
        Infra::CGuard guard(m_task_mutex);
        queued = m_task_count;
    }
    if (queued > 0) {
        const int withdrawn = CRPCThreadPool::ClearTasks(this);
        Infra::CGuard guard(m_task_mutex);
        m_task_count -= withdrawn;
        m_queued -= withdrawn;
    }
    m_state = stateClosing;
    check_final_close();
}

bool CRPCSession::release_if_closing(CRPCServiceBase* service)
{
    if (m_state != stateClosing || service->GetCallCount() != 0)
        return false;
    for (auto it = m_service_map.begin(); it != m_service_map.end(); ++it) {
        if (it->second != service)
            continue;
        m_service_map.erase(it);
        if (service == m_global_service)
            m_global_service = nullptr;
        service->DetachSession();
        service->Close();
        return true;
    }
    return false;
}

void CRPCSession::check_final_close()
{
    if (m_state != stateClosing || !m_service_map.empty())
        return;
    {
        Infra::CGuard guard(m_task_mutex);
        if (m_task_count != 0)
            return;
    }
    m_state = stateClosed;
    CNetHandler::Close();
}

int CRPCSession::handle_close(NetFramework::CNetHandler*)
{
    // A worker that still holds the lock finishes first.
    {
        Infra::CGuard guard(m_mutex);
    }
    delete this;
    return 0;
}

} // namespace RPCFramework
} // namespace Zolva
