#include "rpcframework/client/RPCProxy.h"

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <string>

#include "infra/component/ServerInfo.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "netframework/SockAddrIPv4.h"
#include "netframework/SockAddrIPv6.h"
#include "netframework/SockStream.h"
#include "rpcframework/client/ClientKey.h"
#include "rpcframework/client/ServerInfoCopy.h"
#include "rpcframework/common/MessageNode.h"
#include "rpcframework/common/RPCLog.h"
#include "rpcframework/common/RPCMessages.h"
#include "rpcframework/common/RPCUniformStream.h"

namespace Zolva {
namespace RPCFramework {

using Component::ServerInfo;
using Utils::jsonMember;

namespace {

// The connect type of an in-process link to this program's own server.
constexpr uint8_t kConnectInProcess = 4;

uint8_t connectTypeOf(const ServerInfo& info)
{
    return info.option2;
}
int32_t passiveSocketOf(const ServerInfo& info)
{
    return info.option4;
}

// One shared proxy in the process-wide remote list.
struct remote_node {
    std::unique_ptr<CServerInfoCopy> info;
    int useful = 0;
    CRPCProxy* proxy = nullptr;
    uint32_t user_index = 1;
    bool hasConnectId = false;
    std::string connectId;
};

struct RemoteList {
    Infra::CMutex mutex;
    std::list<remote_node> nodes;
};

RemoteList& remotes()
{
    static RemoteList* const list = new RemoteList;
    return *list;
}

remote_node* findRemote(CRPCProxy* proxy)
{
    for (remote_node& node : remotes().nodes) {
        if (node.proxy == proxy)
            return &node;
    }
    return nullptr;
}

// Numeric address as bytes; false for anything that is not a numeric IPv4
// or IPv6 address (no name lookups on the caller's thread).
bool numericAddress(const char* text, unsigned char out[16], int* family = nullptr)
{
    std::memset(out, 0, 16);
    if (text == nullptr)
        return false;
    if (std::strchr(text, ':') != nullptr) {
        if (family != nullptr)
            *family = AF_INET6;
        return inet_pton(AF_INET6, text, out) == 1;
    }
    if (family != nullptr)
        *family = AF_INET;
    return inet_pton(AF_INET, text, out) == 1;
}

bool sameAddress(const char* a, const char* b)
{
    unsigned char x[16], y[16];
    numericAddress(a, x);
    numericAddress(b, y);
    return std::memcmp(x, y, 16) == 0;
}

bool bothEqual(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

bool equalWhenBoth(const char* a, const char* b)
{
    return a == nullptr || b == nullptr || std::strcmp(a, b) == 0;
}

bool textEqual(const char* a, const char* b)
{
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

bool sameServer(const ServerInfo& a, const ServerInfo& b)
{
    return sameAddress(a.address, b.address) && a.port == b.port &&
           bothEqual(a.userName, b.userName) && bothEqual(a.password, b.password) &&
           textEqual(a.clientType, b.clientType) && sameAddress(a.ipAddr, b.ipAddr) &&
           a.loginType == b.loginType && passiveSocketOf(a) == passiveSocketOf(b) &&
           equalWhenBoth(a.authorityType, b.authorityType) &&
           equalWhenBoth(a.authorityInfo, b.authorityInfo) &&
           equalWhenBoth(a.passwordType, b.passwordType) && equalWhenBoth(a.deviceId, b.deviceId) &&
           equalWhenBoth(a.proxyToken, b.proxyToken) &&
           equalWhenBoth(a.stochasticId, b.stochasticId);
}

bool resultTrue(const Json::Value& reply)
{
    const Json::Value& result = jsonMember(reply, "result");
    return result.isBool() && result.asBool();
}

bool integerMember(const Json::Value& v, const char* key, int64_t& out)
{
    const Json::Value& m = jsonMember(v, key);
    if (!m.isIntegral() || m.isBool())
        return false;
    out = Utils::jsonToInt64(m);
    return true;
}

std::string compact(const Json::Value& v)
{
    return Utils::jsonWriteCompact(v);
}

} // namespace

CRPCProxy::CRPCProxy(bool unshared) : m_unshare_flag(unshared ? 1 : 0) {}

CRPCProxy::~CRPCProxy()
{
    RPC_TRACE("this:%p,CRPCProxy delete! m_stream: %p\n", static_cast<void*>(this),
              static_cast<void*>(m_stream));
    if (m_stream != nullptr) {
        // Waits for a delivery running on another thread, so no message
        // procedure runs on a proxy that is going away.
        m_stream->DetachProc(CRPCUniformStream::Receiver(&CRPCProxy::proc_message_arrive, this));
        m_stream->Close();
        m_stream = nullptr;
    }
    if (m_keepAliveTimer != 0)
        DestroyTimer(m_keepAliveTimer);
    // A shared proxy that dies leaves no dangling entry behind.
    RemoteList& list = remotes();
    Infra::CGuard guard(list.mutex);
    list.nodes.remove_if([this](const remote_node& node) { return node.proxy == this; });
}

int CRPCProxy::handle_close(NetFramework::CNetHandler*)
{
    delete this;
    return 0;
}

CRPCProxy* CRPCProxy::Create(const ServerInfo* info, int moduleId, int shareMode,
                             const char* connectId)
{
    if (info == nullptr || info->address == nullptr || info->port == 0 ||
        info->clientType == nullptr || info->ipAddr == nullptr) {
        RPC_ERROR("Param error, ServerInfo invalid\n");
        return nullptr;
    }
    CRPCProxy* proxy = nullptr;
    {
        RemoteList& list = remotes();
        Infra::CGuard guard(list.mutex);
        if (shareMode == shareNone) {
            proxy = new CRPCProxy(true);
        } else {
            unsigned char scratch[16];
            if (passiveSocketOf(*info) == 0 &&
                (!numericAddress(info->address, scratch) || !numericAddress(info->ipAddr, scratch))) {
                RPC_ERROR("SetAddr for %s/%s failed\n", info->address, info->ipAddr);
                return nullptr;
            }
            for (remote_node& node : list.nodes) {
                if (node.useful == -1 || !sameServer(node.info->get(), *info))
                    continue;
                if (node.hasConnectId != (connectId != nullptr) ||
                    (connectId != nullptr && node.connectId != connectId))
                    continue;
                proxy = node.proxy;
                ++node.user_index;
                break;
            }
            if (proxy == nullptr) {
                if (shareMode != shareAny)
                    return nullptr;
                proxy = new CRPCProxy(false);
                remote_node node;
                node.info.reset(new CServerInfoCopy);
                node.info->assign(*info);
                // Only what identifies the server is kept.
                ServerInfo& kept = node.info->get();
                node.info->setText(&ServerInfo::random, nullptr);
                kept.loginFlag = 0;
                kept.rpcPort = 0;
                kept.option2 = 0;
                std::memset(kept.reserved, 0, sizeof(kept.reserved));
                node.proxy = proxy;
                node.hasConnectId = connectId != nullptr;
                if (connectId != nullptr)
                    node.connectId = connectId;
                list.nodes.push_back(std::move(node));
            }
        }
    }
    if (proxy->Start(info, moduleId) < 0) {
        RPC_WARN("start Proxy[%p] error, server[%s:%d]\n", static_cast<void*>(proxy), info->address,
                 info->port);
        proxy->Close(0);
        return nullptr;
    }
    RPC_TRACE_INFO(rpcTraceClient, "create a new Proxy: %p\n", static_cast<void*>(proxy));
    return proxy;
}

int CRPCProxy::Start(const ServerInfo* info, int moduleId)
{
    Infra::CGuard guard(m_mutex);
    if (m_state == stateBroken)
        return -1;
    if (m_state != stateCreated) {
        m_modules.push_back(moduleId);
        return 0;
    }
    if (info == nullptr)
        return -1;
    m_stream = new CRPCUniformStream("Client");
    const CRPCUniformStream::Receiver receiver(&CRPCProxy::proc_message_arrive, this);
    m_stream->AttachProc(receiver);
    RPC_TRACE_INFO(rpcTraceClient, "this: %p, Create CRPCUniformStream: %p\n",
                   static_cast<void*>(this), static_cast<void*>(m_stream));

    bool ok = false;
    bool at_once = false;
    if (connectTypeOf(*info) == kConnectInProcess) {
        RPC_TRACE_INFO(rpcTraceClient, "this: %p, inproc connect! uniformStream: %p \n",
                       static_cast<void*>(this), static_cast<void*>(m_stream));
        ok = m_stream->Connect(GetID(), nullptr) == 0;
        at_once = true;
    } else if (passiveSocketOf(*info) == 0) {
        unsigned char scratch[16];
        int family = AF_INET;
        if (numericAddress(info->address, scratch, &family) && info->port > 0 &&
            info->port <= 0xFFFF) {
            const uint16_t port = static_cast<uint16_t>(info->port);
            if (family == AF_INET6) {
                NetFramework::CSockAddrIPv6 address;
                ok = address.SetAddr(info->address, port) >= 0 &&
                     m_stream->Connect(GetID(), &address) == 0;
            } else {
                NetFramework::CSockAddrIPv4 address;
                ok = address.SetAddr(info->address, port) >= 0 &&
                     m_stream->Connect(GetID(), &address) == 0;
            }
        }
    } else {
        auto* sock = new NetFramework::CSockStream;
        if (sock->Attach(passiveSocketOf(*info)) >= 0 &&
            m_stream->Attach(GetID(), sock, nullptr, 0) == 0) {
            ok = true;
            at_once = true;
        } else {
            // The handle stays the caller's.
            sock->Detach();
            delete sock;
        }
    }
    if (!ok) {
        RPC_WARN("this:%p,Connect failed\n", static_cast<void*>(this));
        m_stream->DetachProc(receiver);
        m_stream->Close();
        m_stream = nullptr;
        m_state = stateBroken;
        markUnusable();
        return -1;
    }
    m_state = at_once ? stateConnected : stateConnecting;
    m_modules.push_back(moduleId);
    return 0;
}

void CRPCProxy::markUnusable()
{
    RemoteList& list = remotes();
    Infra::CGuard guard(list.mutex);
    if (remote_node* node = findRemote(this)) {
        node->info->get().option4 = 0;
        node->useful = -1;
    }
}

bool CRPCProxy::sameAsRemembered(const Json::Value& request, int step)
{
    Json::Value& first = m_loginRequest[step - 1];
    if (first.isNull()) {
        first = request;
        return true;
    }
    if (jsonMember(first, "method") != jsonMember(request, "method"))
        return false;
    const Json::Value& a = jsonMember(first, "params");
    const Json::Value& b = jsonMember(request, "params");
    for (const char* key : {"userName", "password", "clientType", "ipAddr"}) {
        if (jsonMember(a, key) != jsonMember(b, key))
            return false;
    }
    return true;
}

void CRPCProxy::replaceIpAddr(Json::Value& request)
{
    const Json::Value& ip = jsonMember(jsonMember(request, "params"), "ipAddr");
    const std::string text = Utils::jsonToString(ip);
    if (!(ip.isNull() || text.empty() || text == "0.0.0.0"))
        return;
    char local[64] = {};
    if (m_stream != nullptr && m_stream->GetLocalIp(local, sizeof(local)) != nullptr && local[0])
        request["params"]["ipAddr"] = local;
}

int CRPCProxy::sendLogin(Json::Value& request)
{
    if (m_stream == nullptr)
        return -1;
    replaceIpAddr(request);
    return m_stream->Send(request, nullptr) == 0 ? 0 : -1;
}

int CRPCProxy::Login(Json::Value& request, int moduleId, int step)
{
    if (moduleId > 0 || !request.isObject() || (step != 1 && step != 2))
        return -1;
    Infra::CGuard guard(m_mutex);
    if (!sameAsRemembered(request, step))
        return -1;
    switch (m_state) {
    case stateCreated:
    case stateConnecting:
    case stateLogin1Sent:
        request["id"] = 1;
        request["session"] = 0;
        m_pendingLogin[moduleId] = request;
        return 1;
    case stateConnected:
        request["id"] = 1;
        request["session"] = 0;
        if (sendLogin(request) < 0)
            return -1;
        m_pendingLogin[moduleId] = request;
        m_state = stateLogin1Sent;
        return 1;
    case stateLogin2Awaited:
    case stateLogin2Sent:
        if (step == 1) {
            deliver(moduleId, NodePtr(new MessageNode{m_loginReply[0], {}, {}}));
            return 1;
        }
        if (m_state == stateLogin2Sent) {
            m_pendingLogin[moduleId] = request;
            return 2;
        }
        request["id"] = ++m_counter;
        request["session"] = m_sessionId;
        {
            RemoteList& list = remotes();
            Infra::CGuard listGuard(list.mutex);
            remote_node* node = findRemote(this);
            if (node != nullptr && node->info->get().userName == nullptr) {
                const std::string user =
                    Utils::jsonToString(jsonMember(jsonMember(request, "params"), "userName"));
                node->info->setText(&ServerInfo::userName, user.c_str());
            }
        }
        if (sendLogin(request) < 0)
            return -1;
        m_state = stateLogin2Sent;
        m_pendingLogin[moduleId] = request;
        return request["id"].asInt();
    case stateLoggedIn:
        if (step == 1) {
            deliver(moduleId, NodePtr(new MessageNode{m_loginReply[0], {}, {}}));
            if (m_firstStepSuccess)
                ++m_loginIndex;
            return 1;
        }
        if (m_firstStepSuccess) {
            RPC_ERROR("this:%p,login first success, should not login second times!!!!!!\n",
                      static_cast<void*>(this));
            return -1;
        }
        if (m_response_map.find(moduleId) == m_response_map.end()) {
            RPC_FATAL("this:%p,incoming response with obj_id[%ld] not found in response_map\n",
                      static_cast<void*>(this), static_cast<long>(moduleId));
            return -1;
        }
        deliver(moduleId, NodePtr(new MessageNode{m_loginReply[1], {}, {}}));
        ++m_loginIndex;
        return 2;
    case stateBroken:
        Notify(moduleId, MSG_RPCPROXY_CLOSED, 0);
        return -1;
    default:
        return -1;
    }
}

int CRPCProxy::Send(Json::Value& request, const Memory::CPacket* binary, int moduleId, int type,
                    uint64_t key)
{
    if (moduleId >= 0 || !request.isObject())
        return -1;
    Infra::CGuard guard(m_mutex);
    if (m_state != stateLoggedIn || m_stream == nullptr)
        return -1;
    const int32_t id = ++m_counter;
    request["session"] = m_sessionId;
    request["id"] = id;
    if (m_stream->Send(request, binary) != 0)
        return -1;
    m_requestMap[id] = router_node{moduleId, type, key};
    return id;
}

int CRPCProxy::Recv(NodePtr& out, int moduleId)
{
    if (moduleId >= 0)
        return -1;
    Infra::CGuard guard(m_mutex);
    auto it = m_response_map.find(moduleId);
    if (it == m_response_map.end() || it->second.empty())
        return -1;
    out = it->second.front();
    it->second.pop_front();
    return 0;
}

int CRPCProxy::Logout(Json::Value& request, int moduleId, bool force)
{
    if (moduleId > 0 || !request.isObject())
        return -1;
    Infra::CGuard guard(m_mutex);
    RemoteList& list = remotes();
    Infra::CGuard listGuard(list.mutex);
    if (m_state != stateLoggedIn)
        return -1;
    if (m_loginIndex == 0) {
        // A logout without a completed login of this proxy: refuse rather
        // than count below zero.
        RPC_ERROR("this:%p,logout without login!\n", static_cast<void*>(this));
        return -1;
    }
    --m_loginIndex;
    const int32_t id = ++m_counter;
    remote_node* node = findRemote(this);
    if (m_unshare_flag || force || (m_loginIndex == 0 && node != nullptr && node->user_index == 1)) {
        if (node != nullptr) {
            node->info->get().option4 = 0;
            node->useful = -1;
        }
        if (m_stream == nullptr)
            return -1;
        request["session"] = m_sessionId;
        request["id"] = id;
        Memory::CPacket empty;
        if (m_stream->Send(request, &empty) != 0)
            return -1;
        m_state = stateLogoutSent;
        m_requestMap[id] = router_node{moduleId, typeLogout, 0};
        return id;
    }
    if (m_response_map.find(moduleId) == m_response_map.end()) {
        RPC_ERROR("this:%p,rpc_assert:m_response_map.find(obj_id[%ld]) failed!\n",
                  static_cast<void*>(this), static_cast<long>(moduleId));
        return -1;
    }
    Json::Value reply(Json::objectValue);
    reply["result"] = true;
    reply["id"] = id;
    deliver(moduleId, NodePtr(new MessageNode{reply, {}, {}}));
    return id;
}

void CRPCProxy::Close(int moduleId)
{
    bool last = false;
    {
        Infra::CGuard guard(m_mutex);
        if (m_unshare_flag) {
            last = true;
        } else {
            RemoteList& list = remotes();
            Infra::CGuard listGuard(list.mutex);
            for (auto it = list.nodes.begin(); it != list.nodes.end(); ++it) {
                if (it->proxy != this)
                    continue;
                if (it->user_index > 0)
                    --it->user_index;
                if (it->user_index > 0) {
                    m_response_map.erase(moduleId);
                    for (auto r = m_requestMap.begin(); r != m_requestMap.end();) {
                        if (r->second.moduleId == moduleId)
                            r = m_requestMap.erase(r);
                        else
                            ++r;
                    }
                    m_modules.remove(moduleId);
                } else {
                    list.nodes.erase(it);
                    RPC_TRACE_INFO(rpcTraceClient,
                                   "this: %p, CRPCProxy::Close, user_index = 0, Close!session: %d\n",
                                   static_cast<void*>(this), m_sessionId);
                    last = true;
                }
                break;
            }
        }
    }
    // Outside the mutex: once closed, a reactor thread may delete the proxy
    // at any moment.
    if (last)
        CNetHandler::Close();
}

void CRPCProxy::deliver(int moduleId, const NodePtr& node)
{
    m_response_map[moduleId].push_back(node);
    Notify(moduleId, MSG_RPCPROXY_MESSAGE_ARRIVE, 0);
}

void CRPCProxy::loginDispatch(const NodePtr& node)
{
    for (auto& [moduleId, request] : m_pendingLogin) {
        (void)request;
        m_response_map[moduleId].push_back(node);
        if (m_state == stateLoggedIn)
            ++m_loginIndex;
        Notify(moduleId, MSG_RPCPROXY_MESSAGE_ARRIVE, 0);
    }
    m_pendingLogin.clear();
}

void CRPCProxy::applyKeepAlive(const Json::Value& reply)
{
    if (m_state != stateLoggedIn)
        return;
    int64_t interval = 0;
    if (integerMember(jsonMember(reply, "params"), "keepAliveInterval", interval) && interval >= 2)
        m_keepAlivePeriod = static_cast<uint32_t>(std::min<int64_t>(interval / 2, 86400));
    if (m_keepAliveTimer == 0) {
        const int id = SetTimer(static_cast<int64_t>(m_keepAlivePeriod) * 1000000 / 2);
        m_keepAliveTimer = id == -1 ? 0 : id;
    }
}

void CRPCProxy::proc_message_arrive(NodePtr node)
{
    if (!node)
        return;
    Infra::CGuard guard(m_mutex);
    const Json::Value& message = node->message;
    switch (m_state) {
    case stateLogin1Sent: {
        m_loginReply[0] = message;
        if (resultTrue(message)) {
            m_state = stateLoggedIn;
            m_firstStepSuccess = 1;
        } else {
            m_state = stateLogin2Awaited;
        }
        loginDispatch(node);
        applyKeepAlive(message);
        m_sessionId = Utils::jsonGetInt(message, "session");
        break;
    }
    case stateLogin2Awaited:
        RPC_WARN("this:%p,connect error! message=%s\n", static_cast<void*>(this),
                 compact(message).c_str());
        connectionLost();
        break;
    case stateLogin2Sent:
        m_loginReply[1] = message;
        if (resultTrue(message)) {
            m_state = stateLoggedIn;
            applyKeepAlive(message);
        } else {
            RPC_WARN("this:%p,login error!\n", static_cast<void*>(this));
            markUnusable();
            m_state = stateBroken;
        }
        loginDispatch(node);
        break;
    case stateLoggedIn: {
        int64_t id = 0;
        if (message.isObject() && message.isMember("method")) {
            onNotification(node);
        } else if (integerMember(message, "id", id)) {
            onReply(node);
        } else {
            RPC_WARN("this:%p,connect error! message=%s\n", static_cast<void*>(this),
                     compact(message).c_str());
            connectionLost();
        }
        break;
    }
    case stateLogoutSent: {
        // Only the logout's own reply ends the logout; a late reply to a
        // keep-alive or a call, or a notification, still goes where it
        // belongs instead of being taken for it.
        int64_t id = 0;
        if (message.isObject() && message.isMember("method")) {
            onNotification(node);
        } else if (integerMember(message, "id", id)) {
            auto it = id >= INT32_MIN && id <= INT32_MAX ? m_requestMap.find(static_cast<int32_t>(id))
                                                         : m_requestMap.end();
            if (it != m_requestMap.end() && it->second.type == typeLogout) {
                m_state = stateLogoutAnswered;
                onLogoutReply(node);
            } else {
                onReply(node);
            }
        }
        break;
    }
    default:
        break;
    }
}

void CRPCProxy::onReply(const NodePtr& node)
{
    const Json::Value& message = node->message;
    const int64_t id64 = Utils::jsonGetInt64(message, "id");
    auto it = id64 >= INT32_MIN && id64 <= INT32_MAX ? m_requestMap.find(static_cast<int32_t>(id64))
                                                     : m_requestMap.end();
    if (it == m_requestMap.end()) {
        if (id64 == 0) {
            for (const auto& [rid, route] : m_requestMap) {
                (void)rid;
                if (route.moduleId != GetID())
                    deliver(route.moduleId, node);
            }
        }
        return;
    }
    router_node& route = it->second;
    if (route.type == typeAttach) {
        const Json::Value& result = jsonMember(message, "result");
        if (!result.isBool()) {
            RPC_ERROR("this:%p,response=%s\n", static_cast<void*>(this), compact(message).c_str());
        } else if (result.asBool()) {
            int64_t sid = 0;
            bool sidOk = true;
            if (integerMember(jsonMember(message, "params"), "SID", sid)) {
                if (sid == 0) {
                    RPC_ERROR("this:%p,subscribeID == 0, error response: %s\n",
                              static_cast<void*>(this), compact(message).c_str());
                    sidOk = false;
                } else {
                    route.key = makeSubscriptionKey(keyProc(route.key), static_cast<uint32_t>(sid));
                }
            }
            if (sidOk) {
                if (route.key != 0) {
                    m_notifyMap[route.key] = router_node{route.moduleId, typeSubscribed, route.key};
                    RPC_TRACE_INFO(rpcTraceClient, "this: %p, insert sub [proc:%d, sid:%d] into map.\n",
                                   static_cast<void*>(this), keyProc(route.key), keySid(route.key));
                } else {
                    RPC_ERROR("this:%p,response = %s\n", static_cast<void*>(this),
                              compact(message).c_str());
                }
            }
        }
    } else if (route.type == typeDetach) {
        const Json::Value& result = jsonMember(message, "result");
        if (!result.isBool()) {
            RPC_ERROR("this:%p,error response with result = %s\n", static_cast<void*>(this),
                      compact(message).c_str());
        } else if (result.asBool()) {
            auto sub = findSubscription(m_notifyMap, route.key);
            if (sub != m_notifyMap.end())
                m_notifyMap.erase(sub);
            else
                RPC_ERROR("this:%p,response with [proc:%d, sid:%d] not found in notify map, response: %s\n",
                          static_cast<void*>(this), keyProc(route.key), keySid(route.key),
                          compact(message).c_str());
        }
    }
    if (route.moduleId == GetID()) {
        if (resultTrue(message)) {
            int64_t timeout = 0;
            integerMember(jsonMember(message, "params"), "timeout", timeout);
            // A server that names no usable period keeps the current one.
            if (timeout / 2 > 0)
                m_keepAlivePeriod = static_cast<uint32_t>(std::min<int64_t>(timeout / 2, 86400));
            m_keepAliveCredit = 1;
        }
    } else {
        deliver(route.moduleId, node);
    }
    m_requestMap.erase(it);
}

void CRPCProxy::onNotification(const NodePtr& node)
{
    const Json::Value& message = node->message;
    int64_t callback = 0;
    int64_t sid = 0;
    integerMember(message, "callback", callback);
    integerMember(jsonMember(message, "params"), "SID", sid);
    const uint64_t key =
        makeSubscriptionKey(static_cast<uint32_t>(callback), static_cast<uint32_t>(sid));
    if (key == 0) {
        RPC_ERROR("this:%p,callback and sid are 0!, notify = %s\n", static_cast<void*>(this),
                  compact(message).c_str());
        return;
    }
    auto it = findSubscription(m_notifyMap, key);
    if (it == m_notifyMap.end()) {
        RPC_ERROR("this:%p,[callback:%d, sid:%d] not found in nofity map!\n",
                  static_cast<void*>(this), keyProc(key), keySid(key));
        return;
    }
    deliver(it->second.moduleId, node);
}

void CRPCProxy::onLogoutReply(const NodePtr& node)
{
    const int64_t id64 = Utils::jsonGetInt64(node->message, "id");
    if (id64 < INT32_MIN || id64 > INT32_MAX)
        return;
    auto it = m_requestMap.find(static_cast<int32_t>(id64));
    if (it == m_requestMap.end())
        return;
    if (it->second.type != typeLogout)
        RPC_ERROR("this:%p,not dealing with a logout out response: %s\n", static_cast<void*>(this),
                  compact(node->message).c_str());
    deliver(it->second.moduleId, node);
}

void CRPCProxy::connected()
{
    m_state = stateConnected;
    if (m_pendingLogin.empty())
        return;
    Json::Value& request = m_pendingLogin.begin()->second;
    if (sendLogin(request) == 0)
        m_state = stateLogin1Sent;
}

void CRPCProxy::connectionLost()
{
    markUnusable();
    m_requestMap.clear();
    m_pendingLogin.clear();
    const int attach = m_keepAliveCredit == 0 ? 1 : 0;
    for (int moduleId : m_modules)
        Notify(moduleId, MSG_RPCPROXY_CLOSED, attach);
    m_modules.clear();
    m_state = stateBroken;
}

int CRPCProxy::handle_message(int from_id, int msg, int attach)
{
    Infra::CGuard guard(m_mutex);
    switch (msg) {
    case MSG_RPCPROXY_CLOSED:
        RPC_TRACE_INFO(rpcTraceClient, "this: %p, connect error! from_id: %ld\n",
                       static_cast<void*>(this), static_cast<long>(from_id));
        if (m_state != stateBroken)
            connectionLost();
        break;
    case MSG_RPCPROXY_CONNECTED:
        connected();
        break;
    default:
        break;
    }
    return 0;
}

int64_t CRPCProxy::handle_timeout(int id)
{
    Infra::CGuard guard(m_mutex);
    if (id == m_keepAliveTimer && m_state == stateLoggedIn) {
        const int next = keepAlive();
        if (next >= 0)
            return static_cast<int64_t>(m_keepAlivePeriod) * 1000000;
    }
    if (id == m_keepAliveTimer)
        m_keepAliveTimer = 0;
    return -1;
}

int CRPCProxy::keepAlive()
{
    if (m_keepAliveCredit == 0) {
        RPC_WARN("this:%p,time out! proxy keep alive failed !\n", static_cast<void*>(this));
        connectionLost();
        return -1;
    }
    --m_keepAliveCredit;
    const std::string loginMethod = Utils::jsonGetString(m_loginRequest[0], "method");
    const size_t pos = loginMethod.find('.');
    if (pos == std::string::npos)
        return -1;
    Json::Value request(Json::objectValue);
    request["method"] = loginMethod.substr(0, pos) + ".keepAlive";
    request["params"]["timeout"] = static_cast<Json::UInt>(m_keepAlivePeriod * 2);
    request["session"] = m_sessionId;
    const int32_t id = ++m_counter;
    request["id"] = id;
    if (m_stream == nullptr || m_stream->Send(request, nullptr) != 0)
        return -1;
    m_requestMap[id] = router_node{GetID(), typeCall, 0};
    return 0;
}

int CRPCProxy::GetStateValue()
{
    Infra::CGuard guard(m_mutex);
    return m_state;
}

unsigned CRPCProxy::keepAlivePeriod()
{
    Infra::CGuard guard(m_mutex);
    return m_keepAlivePeriod;
}

void CRPCProxy::GetState(Json::Value& out)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", static_cast<void*>(this));
    out["this_Proxy"] = text;
    {
        Infra::CGuard guard(m_mutex);
        out["session_id"] = m_sessionId;
        out["state"] = m_state;
        out["session_uid"] = m_sessionUid;
        out["login_index"] = m_loginIndex;
        out["m_unshare_flag"] = m_unshare_flag;
    }
    {
        RemoteList& list = remotes();
        Infra::CGuard listGuard(list.mutex);
        Json::ArrayIndex i = 0;
        for (const remote_node& node : list.nodes) {
            if (node.proxy == this) {
                Json::Value& entry = out["RemoteNode"][i];
                entry["useful"] = node.useful;
                entry["user_index"] = node.user_index;
                entry["connectId"] = node.hasConnectId ? node.connectId : std::string();
            }
            ++i;
        }
    }
    Infra::CGuard guard(m_mutex);
    if (m_stream != nullptr)
        m_stream->GetState(out["uniformStream"]);
}

} // namespace RPCFramework
} // namespace Zolva
