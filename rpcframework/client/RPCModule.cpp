#include "rpcframework/client/RPCModule.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <vector>

#include <json/value.h>

#include "infra/component/ServerInfo.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Semaphore.h"
#include "infra/infra3/Timer.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/client/ClientKey.h"
#include "rpcframework/client/RPCModuleInternal.h"
#include "rpcframework/client/RPCProxy.h"
#include "rpcframework/client/ServerInfoCopy.h"
#include "rpcframework/common/MessageNode.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcframework/common/RPCLog.h"
#include "rpcframework/common/RPCMessages.h"
#include "rpcframework/common/RPCState.h"

namespace Zolva {
namespace RPCFramework {

using Utils::jsonMember;

namespace {

enum { typeCall = 1, typeAttach = 2, typeDetach = 4, typeLogout = 6 };

// A blocking wait on one of the reactor's own threads would hold up the
// replies and ticks that end it.
bool onReactorThread()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return std::strcmp(name, "NetFramework") == 0;
}

bool refuseOnReactor(const void* self)
{
    if (!onReactorThread())
        return false;
    RPC_ERROR("this:%p,blocking call on a reactor thread refused!\n", self);
    Infra::setLastError(RPC_ERROR_INTERNAL);
    return true;
}

struct ModuleList {
    Infra::CMutex mutex;
    std::list<CRPCModule*> modules;
    Infra::CTimer timer{"RPCModuleTick"};
};

ModuleList& moduleList()
{
    // Never destroyed: the tick may still run while the process ends.
    static ModuleList* const list = new ModuleList;
    return *list;
}

// Wakes a blocking caller; it reads the outcome and the reply once posted.
void wake(CRPCModule::register_node& node, char outcome, const Json::Value* reply)
{
    if (node.holder != nullptr)
        *node.holder = reply != nullptr ? *reply : Json::Value();
    if (node.binaryHolder != nullptr && outcome != 'T')
        *node.binaryHolder = nullptr;
    *node.outcome = outcome;
    node.waiter->post();
}

} // namespace

CRPCModule::CRPCModule() : m_internal(new Internal)
{
    static std::once_flag stateOnce;
    std::call_once(stateOnce, [] {
        setRPCStateProvider("Module", RPCStateProvider(&CRPCModule::GetModulesState));
    });
    ModuleList& list = moduleList();
    Infra::CGuard guard(list.mutex);
    list.modules.push_back(this);
    if (list.modules.size() == 1)
        list.timer.start(Infra::CTimer::Proc(&CRPCModule::timer_proc), 0, tickMs);
}

CRPCModule::~CRPCModule()
{
    {
        ModuleList& list = moduleList();
        Infra::CGuard guard(list.mutex);
        list.modules.remove(this);
        if (list.modules.empty())
            list.timer.stop();
    }
    {
        Infra::CGuard guard(m_internal->mutex);
        // Close() should have done this; a proxy must not outlive its module.
        if (m_internal->proxy != nullptr) {
            m_internal->proxy->Close(GetID());
            m_internal->proxy = nullptr;
        }
        m_internal->info.clear();
    }
    delete m_internal;
}

int CRPCModule::InitNewSession(const Component::ServerInfo* info)
{
    if (info == nullptr) {
        RPC_ERROR("RPC Check param error!\n");
        return -1;
    }
    Infra::CGuard guard(m_internal->mutex);
    m_internal->info.clear();
    if (!m_internal->info.assign(*info)) {
        RPC_ERROR("this:%p,serverinfo_cpy failed\n", static_cast<void*>(this));
        m_internal->info.clear();
        return -1;
    }
    Component::ServerInfo& copy = m_internal->info.get();
    if (copy.clientType == nullptr || copy.clientType[0] == '\0')
        m_internal->info.setText(&Component::ServerInfo::clientType, "Zolva3.0");
    // The local address of a datagram socket on an unspecified address is
    // the unspecified address; the proxy puts the connection's own address
    // in its place when it sends the login.
    if (copy.ipAddr == nullptr || copy.ipAddr[0] == '\0')
        m_internal->info.setText(&Component::ServerInfo::ipAddr, "0.0.0.0");

    if (m_internal->proxy != nullptr) {
        RPC_INFO("this:%p,m_proxy[%p] is not null! close!\n", static_cast<void*>(this),
                 static_cast<void*>(m_internal->proxy));
        m_internal->proxy->Close(GetID());
        m_internal->proxy = nullptr;
    }
    m_internal->proxy =
        CRPCProxy::Create(&m_internal->info.get(), GetID(), CRPCProxy::shareNone, nullptr);
    if (m_internal->proxy == nullptr) {
        RPC_ERROR("this:%p,create CRPCProxy error!\n", static_cast<void*>(this));
        m_internal->info.clear();
        Infra::setLastError(RPC_ERROR_NETWORK);
        return -1;
    }
    RPC_DEBUG("this:%p,create proxy: %p\n", static_cast<void*>(this),
              static_cast<void*>(m_internal->proxy));
    return 0;
}

int CRPCModule::Call(const Json::Value& request, Proc proc, unsigned ticks,
                     const Memory::CPacket* binary)
{
    if (proc == nullptr) {
        RPC_ERROR("this:%p,Call without a procedure!\n", static_cast<void*>(this));
        return -1;
    }
    Infra::CGuard guard(m_internal->mutex);
    if (m_internal->proxy == nullptr) {
        RPC_ERROR("this:%p,m_proxy is null, return -1!\n", static_cast<void*>(this));
        return -1;
    }
    Json::Value copy = request;
    const int id = m_internal->proxy->Send(copy, binary, GetID(), typeCall, 0);
    if (id < 0) {
        RPC_WARN("this:%p,send failed, request_id[%d], proc is %s\n", static_cast<void*>(this), id,
                 "not null");
        return -1;
    }
    register_node node;
    node.type = typeCall;
    node.proc = proc;
    node.ticks = ticks;
    m_internal->requests[id] = node;
    return id;
}

int CRPCModule::Attach(const Json::Value& request, Proc proc, Proc notifyProc, int seconds)
{
    RPC_TRACE_INFO(rpcTraceMessage, "this: %p, Attach, request: %s\n", static_cast<void*>(this),
                   Utils::jsonWriteCompact(request).c_str());
    Infra::CGuard guard(m_internal->mutex);
    if (m_internal->proxy == nullptr || proc == nullptr || notifyProc == nullptr)
        return -1;
    uint32_t procId = 0;
    const Json::Value& procValue = jsonMember(jsonMember(request, "params"), "proc");
    if (procValue.isIntegral() && !procValue.isBool()) {
        procId = Utils::jsonToUInt(procValue);
        if (procId == 0)
            return -1;
    }
    Json::Value copy = request;
    const int id = m_internal->proxy->Send(copy, nullptr, GetID(), typeAttach,
                                           makeSubscriptionKey(procId, 0));
    if (id < 0)
        return -1;
    register_node node;
    node.type = typeAttach;
    node.procId = procId;
    node.proc = proc;
    node.notifyProc = notifyProc;
    node.ticks = seconds > 0 ? static_cast<uint32_t>(seconds) * 2 : 0;
    m_internal->requests[id] = node;
    return id;
}

int CRPCModule::Detach(const Json::Value& request, Proc proc, int ticks)
{
    RPC_TRACE_INFO(rpcTraceMessage, "this: %p, Detach, request: %s\n", static_cast<void*>(this),
                   Utils::jsonWriteCompact(request).c_str());
    Infra::CGuard guard(m_internal->mutex);
    const Json::Value& params = jsonMember(request, "params");
    if (m_internal->proxy == nullptr || !params.isObject())
        return -1;
    uint32_t procId = 0;
    uint32_t sid = 0;
    const Json::Value& procValue = jsonMember(params, "proc");
    const Json::Value& sidValue = jsonMember(params, "SID");
    if (procValue.isIntegral() && !procValue.isBool()) {
        procId = Utils::jsonToUInt(procValue);
        if (procId == 0)
            return -1;
    } else if (sidValue.isIntegral() && !sidValue.isBool()) {
        sid = Utils::jsonToUInt(sidValue);
        if (sid == 0)
            return -1;
    } else {
        return -1;
    }
    Json::Value copy = request;
    const int id = m_internal->proxy->Send(copy, nullptr, GetID(), typeDetach,
                                           makeSubscriptionKey(procId, sid));
    if (id < 0)
        return -1;
    if (proc != nullptr) {
        register_node node;
        node.type = typeDetach;
        node.procId = procId;
        node.sid = sid;
        node.proc = proc;
        node.ticks = ticks > 0 ? static_cast<uint32_t>(ticks) : 0;
        m_internal->requests[id] = node;
    }
    return id;
}

int CRPCModule::BlockLogin(const Json::Value& request, Json::Value& reply, int step, int ticks)
{
    RPC_TRACE_INFO(rpcTraceMessage, "this: %p, BlockLogin, request: %s\n",
                   static_cast<void*>(this), Utils::jsonWriteCompact(request).c_str());
    Json::Value copy = request;
    return block_login(copy, reply, step, ticks);
}

int CRPCModule::block_login(Json::Value& request, Json::Value& reply, int step, int ticks)
{
    if (refuseOnReactor(this))
        return -1;
    m_internal->mutex.enter();
    if (m_internal->proxy == nullptr || (step != 1 && step != 2)) {
        m_internal->mutex.leave();
        return -1;
    }
    const int id = m_internal->proxy->Login(request, GetID(), step);
    if (id < 0) {
        Infra::setLastError(RPC_ERROR_NETWORK);
        RPC_WARN("this:%p,login fail %d for connection error!!\n", static_cast<void*>(this), step);
        m_internal->mutex.leave();
        return -1;
    }
    return blockWait(id, typeCall, ticks, reply);
}

int CRPCModule::BlockLogout(Json::Value& reply, int ticks)
{
    RPC_TRACE_INFO(rpcTraceClient, "this: %p, BlockLogout, time out: %d\n",
                   static_cast<void*>(this), ticks);
    if (refuseOnReactor(this))
        return -1;
    m_internal->mutex.enter();
    const int loginType = m_internal->info.get().loginType;
    const char* method = logoutMethod(loginType);
    if (method == nullptr) {
        RPC_ERROR("this:%p,loginType[%d] is error!\n", static_cast<void*>(this), loginType);
        m_internal->mutex.leave();
        return -1;
    }
    if (m_internal->proxy == nullptr) {
        m_internal->mutex.leave();
        return -1;
    }
    Json::Value request(Json::objectValue);
    request["method"] = method;
    const int id = m_internal->proxy->Logout(request, GetID(), false);
    if (id < 0) {
        Infra::setLastError(RPC_ERROR_NETWORK);
        m_internal->mutex.leave();
        return -1;
    }
    return blockWait(id, typeLogout, ticks, reply);
}

const char* CRPCModule::logoutMethod(int loginType)
{
    switch (loginType) {
    case 0:
    case 3:
    case 4:
    case 5:
        return "global.logout";
    case 1:
        return "centerManagerSupport.logout";
    case 2:
        return "centerManagerServer.logout";
    default:
        return nullptr;
    }
}

// Entered holding the module mutex once; leaves it before waiting. Holding
// it from the hand-over to the proxy until the entry exists keeps a fast
// reply from finding no entry.
int CRPCModule::blockWait(int id, int type, int ticks, Json::Value& reply)
{
    Infra::CSemaphore waiter(0);
    char outcome = 0;
    register_node node;
    node.type = type;
    node.ticks = ticks > 0 ? static_cast<uint32_t>(ticks) : 0;
    node.holder = &reply;
    node.waiter = &waiter;
    node.outcome = &outcome;
    m_internal->requests[id] = node;
    m_internal->mutex.leave();

    waiter.pend();
    {
        // The waker posts under the module mutex: once it can be taken the
        // waker is done with the semaphore on this stack.
        Infra::CGuard guard(m_internal->mutex);
    }

    switch (outcome) {
    case 'T':
        return id;
    case 'F':
        RPC_INFO("this:%p,block response request time out! id: %d\n", static_cast<void*>(this), id);
        Infra::setLastError(RPC_ERROR_TIMEOUT);
        return 0;
    case 'K':
        RPC_INFO("this:%p,block response keep alive failed! id: %d\n", static_cast<void*>(this), id);
        Infra::setLastError(RPC_ERROR_KEEPALIVE);
        return -1;
    default:
        RPC_INFO("this:%p,block response network error! id: %d\n", static_cast<void*>(this), id);
        Infra::setLastError(RPC_ERROR_NETWORK);
        return -1;
    }
}

bool CRPCModule::getResponseResult(const Json::Value& reply, int* code)
{
    bool result = false;
    if (reply.isObject() && reply.isMember("result")) {
        const Json::Value& value = reply["result"];
        result = value.isBool() ? value.asBool() : !value.isNull();
    }
    if (code != nullptr)
        *code = 200;
    const Json::Value& codeValue = jsonMember(jsonMember(reply, "error"), "code");
    if (codeValue.isIntegral() && !codeValue.isBool()) {
        const int64_t number = Utils::jsonToInt64(codeValue);
        Infra::setLastError(static_cast<unsigned>(number));
        if (code != nullptr)
            *code = static_cast<int>(number);
    }
    return result;
}

void CRPCModule::Close()
{
    CallList calls;
    {
        Infra::CGuard guard(m_internal->mutex);
        RPC_DEBUG("this:%p,CRPCModule::Close! m_proxy: %p\n", static_cast<void*>(this),
                  static_cast<void*>(m_internal->proxy));
        for (auto& [id, node] : m_internal->requests) {
            if (id < 0)
                continue;
            if (node.blocking())
                wake(node, 'F', nullptr);
            else if (node.proc != nullptr)
                calls.calls.push_back(proc_node{static_cast<uint64_t>(static_cast<int64_t>(id)),
                                                NodePtr(), node.proc});
        }
        m_internal->requests.clear();
        if (m_internal->proxy != nullptr) {
            m_internal->proxy->Close(GetID());
            m_internal->proxy = nullptr;
        }
    }
    makeCalls(calls);
    CNetHandler::Close();
}

int64_t CRPCModule::handle_timeout(int)
{
    return 0;
}

int CRPCModule::handle_message(int from_id, int msg, int attach)
{
    CallList calls;
    CallList failed;
    int result = 0;
    {
        Infra::CGuard guard(m_internal->mutex);
        switch (msg) {
        case MSG_RPCPROXY_CLOSED:
            // Replies the proxy queued before the link went down are still
            // ours: the reactor may hand this message over before theirs.
            if (m_internal->proxy != nullptr) {
                NodePtr node;
                while (m_internal->proxy->Recv(node, GetID()) == 0) {
                    if (!node)
                        continue;
                    if (node->message.isObject() && node->message.isMember("method"))
                        procRPCNotification(calls, node);
                    else
                        procRPCResponse(calls, node);
                }
            }
            for (auto& [id, node] : m_internal->requests) {
                if (node.blocking())
                    wake(node, attach == 1 ? 'K' : 'E', nullptr);
                else if (id >= 0 && node.proc != nullptr)
                    failed.calls.push_back(proc_node{
                        static_cast<uint64_t>(static_cast<int64_t>(id)), NodePtr(), node.proc});
            }
            m_internal->requests.clear();
            result = -1;
            break;
        case MSG_RPCPROXY_MESSAGE_ARRIVE:
            proc_message_arrive(calls);
            break;
        case MSG_RPCPROXY_DATA_ARRIVE:
            RPC_ERROR("this:%p,MSG_RPCPROXY_DATA_ARRIVE not supported!\n",
                      static_cast<void*>(this));
            result = -1;
            break;
        default:
            break;
        }
    }
    (void)from_id;
    makeCalls(calls);
    if (!failed.calls.empty()) {
        Infra::setLastError(attach == 1 ? RPC_ERROR_KEEPALIVE : RPC_ERROR_NETWORK);
        makeCalls(failed);
    }
    return result;
}

void CRPCModule::proc_message_arrive(CallList& calls)
{
    if (m_internal->proxy == nullptr) {
        RPC_ERROR("RPC Check param error!\n");
        return;
    }
    NodePtr node;
    if (m_internal->proxy->Recv(node, GetID()) < 0 || !node) {
        RPC_WARN("this:%p,recv error!\n", static_cast<void*>(this));
        return;
    }
    if (node->message.isObject() && node->message.isMember("method"))
        procRPCNotification(calls, node);
    else
        procRPCResponse(calls, node);
}

void CRPCModule::procRPCResponse(CallList& calls, const NodePtr& node)
{
    const Json::Value& message = node->message;
    const Json::Value& idValue = jsonMember(message, "id");
    const int64_t id64 = idValue.isIntegral() && !idValue.isBool() ? Utils::jsonToInt64(idValue) : 0;
    auto it = id64 >= INT32_MIN && id64 <= INT32_MAX && idValue.isIntegral() && !idValue.isBool()
                  ? m_internal->requests.find(static_cast<int32_t>(id64))
                  : m_internal->requests.end();
    if (it == m_internal->requests.end()) {
        RPC_WARN("this:%p,CRPCModule::handle_message MSG_RPCPROXY_MESSAGE_ARRIVE, the message has no proc!\n",
                 static_cast<void*>(this));
        return;
    }
    register_node& entry = it->second;
    const Json::Value& result = jsonMember(message, "result");
    if (result.isBool() && result.asBool()) {
        if (entry.type == typeAttach) {
            const Json::Value& sidValue = jsonMember(jsonMember(message, "params"), "SID");
            const uint32_t sid =
                sidValue.isIntegral() && !sidValue.isBool() ? Utils::jsonToUInt(sidValue) : 0;
            const uint64_t key = makeSubscriptionKey(entry.procId, sid);
            if (key != 0) {
                register_node sub;
                sub.type = typeAttach;
                sub.sid = sid;
                sub.procId = entry.procId;
                sub.notifyProc = entry.notifyProc;
                m_internal->subscriptions[key] = sub;
            } else {
                RPC_ERROR("this:%p,both proc and sid are 0!\n", static_cast<void*>(this));
            }
        } else if (entry.type == typeDetach) {
            const uint64_t key = makeSubscriptionKey(entry.procId, entry.sid);
            auto sub = findSubscription(m_internal->subscriptions, key);
            if (sub != m_internal->subscriptions.end())
                m_internal->subscriptions.erase(sub);
            else
                RPC_ERROR("this:%p,proc[%d], sid[%d] not found!\n", static_cast<void*>(this),
                          entry.procId, entry.sid);
        }
    }
    if (entry.blocking()) {
        // A blocking caller has no place for a binary part; it is dropped.
        wake(entry, 'T', &message);
    } else if (entry.proc != nullptr) {
        calls.calls.push_back(proc_node{static_cast<uint64_t>(id64), node, entry.proc});
    }
    m_internal->requests.erase(it);
}

void CRPCModule::procRPCNotification(CallList& calls, const NodePtr& node)
{
    const Json::Value& message = node->message;
    uint64_t key = 0;
    const Json::Value& callback = jsonMember(message, "callback");
    if (callback.isIntegral() && !callback.isBool()) {
        const uint32_t value = Utils::jsonToUInt(callback);
        if (value == 0) {
            RPC_ERROR("this:%p,notifiy-callback == 0!\n", static_cast<void*>(this));
            return;
        }
        key = makeSubscriptionKey(value, 0);
    }
    const Json::Value& sidValue = jsonMember(jsonMember(message, "params"), "SID");
    if (sidValue.isIntegral() && !sidValue.isBool()) {
        const uint32_t sid = Utils::jsonToUInt(sidValue);
        if (sid == 0) {
            RPC_ERROR("this:%p,notify-sid == 0!\n", static_cast<void*>(this));
            return;
        }
        key |= sid;
    }
    if (key == 0) {
        RPC_ERROR("this:%p,error notification, no sid nor callback! rsp: %s\n",
                  static_cast<void*>(this), Utils::jsonWriteCompact(message).c_str());
        return;
    }
    auto it = findSubscription(m_internal->subscriptions, key);
    if (it == m_internal->subscriptions.end() || it->second.notifyProc == nullptr)
        return;
    calls.calls.push_back(proc_node{it->first, node, it->second.notifyProc});
}

void CRPCModule::makeCalls(CallList& calls)
{
    static const Json::Value nullMessage;
    static const Memory::CPacket emptyPacket;
    for (proc_node& call : calls.calls) {
        const uint32_t upper = keyProc(call.key);
        const uint32_t tag = upper != 0 ? upper : keySid(call.key);
        if (call.message)
            (this->*call.proc)(call.message->message, call.message->binary, tag);
        else
            (this->*call.proc)(nullMessage, emptyPacket, tag);
    }
    calls.calls.clear();
}

void CRPCModule::over_time()
{
    CallList calls;
    {
        Infra::CGuard guard(m_internal->mutex);
        for (auto it = m_internal->requests.begin(); it != m_internal->requests.end();) {
            register_node& node = it->second;
            if (it->first < 0) {
                ++it;
                continue;
            }
            if (node.ticks > 0)
                --node.ticks;
            if (node.ticks != 0) {
                ++it;
                continue;
            }
            RPC_WARN("this:%p,CRPCModule::handle_timeout request[id: %d] call timeout\n",
                     static_cast<void*>(this), it->first);
            if (node.blocking())
                wake(node, 'F', nullptr);
            else if (node.proc != nullptr)
                calls.calls.push_back(proc_node{
                    static_cast<uint64_t>(static_cast<int64_t>(it->first)), NodePtr(), node.proc});
            it = m_internal->requests.erase(it);
        }
    }
    if (!calls.calls.empty()) {
        Infra::setLastError(RPC_ERROR_TIMEOUT);
        makeCalls(calls);
    }
}

void CRPCModule::timer_proc(unsigned int)
{
    ModuleList& list = moduleList();
    Infra::CGuard guard(list.mutex);
    for (CRPCModule* module : list.modules) {
        if (module == nullptr) {
            RPC_ERROR("NULL pointer in module list!\n");
            continue;
        }
        module->over_time();
    }
}

void CRPCModule::GetModulesState(Json::Value& out)
{
    ModuleList& list = moduleList();
    Infra::CGuard guard(list.mutex);
    Json::ArrayIndex i = 0;
    for (CRPCModule* module : list.modules) {
        char text[32];
        std::snprintf(text, sizeof(text), "%p", static_cast<void*>(module));
        Json::Value& entry = out[i++];
        entry["this"] = text;
        Infra::CGuard moduleGuard(module->m_internal->mutex);
        if (module->m_internal->proxy != nullptr)
            module->m_internal->proxy->GetState(entry["Proxy"]);
    }
}

int CRPCModule::pendingCount()
{
    Infra::CGuard guard(m_internal->mutex);
    return static_cast<int>(m_internal->requests.size());
}

int CRPCModule::subscriptionCount()
{
    Infra::CGuard guard(m_internal->mutex);
    return static_cast<int>(m_internal->subscriptions.size());
}

} // namespace RPCFramework
} // namespace Zolva
