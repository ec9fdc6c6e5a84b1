#include "dvrip/src/f6/F6AdaptorServer.h"

#include <string>

#include <json/value.h>

#include "dvrip/src/core/DvripLog.h"
#include "infra/component/ServerInfo.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace F6Adaptor {

using Utils::jsonMember;

namespace {

// Integer, unsigned or bool: the peers count a bool as integral, jsoncpp
// does not.
bool isIntegral(const Json::Value& v)
{
    return v.isIntegral() || v.isBool();
}

uint32_t nonZeroUInt(const Json::Value& v)
{
    if (!v.isIntegral() || v.isBool())
        return 0;
    return Utils::jsonToUInt(v);
}

// An attach reply that the RPC client takes up as a subscription.
bool confirmsSubscription(const Json::Value& reply)
{
    const Json::Value& result = jsonMember(reply, "result");
    return result.isBool() && result.asBool();
}

// A copy fit for a log line: no password or digest in the clear.
std::string logText(const Json::Value& message)
{
    Json::Value copy = message;
    for (Json::Value* node : {&copy, &copy["params"]}) {
        if (!node->isObject())
            continue;
        for (const char* key : {"password", "Password", "authorityInfo"}) {
            if (node->isMember(key))
                (*node)[key] = "******";
        }
    }
    if (copy.isObject() && copy["params"].isNull())
        copy.removeMember("params");
    return Utils::jsonWriteCompact(copy);
}

// The texts of a login record, alive while the record is in use.
struct LoginRecord {
    Component::ServerInfo info{};
    std::string address, userName, password, random, clientType, clientAddress, authorityType, authorityInfo,
        passwordType, targetId, proxyToken, stochastic;

    // False when a required member is missing or of the wrong type.
    bool fill(const Json::Value& request)
    {
        const Json::Value& server = jsonMember(request, "serverAddress");
        const Json::Value& port = jsonMember(request, "serverPort");
        const Json::Value& user = jsonMember(request, "userName");
        const Json::Value& pass = jsonMember(request, "password");
        if (!server.isString() || !isIntegral(port) || !user.isString() || !pass.isString())
            return false;
        address = server.asString();
        userName = user.asString();
        password = pass.asString();
        info.address = address.c_str();
        info.port = Utils::jsonToInt(port);
        info.userName = userName.c_str();
        info.password = password.c_str();

        auto optional = [&](const char* name, std::string& out, const char* def) -> const char* {
            const Json::Value& v = jsonMember(request, name);
            if (v.isString())
                out = v.asString();
            else if (def != nullptr)
                out = def;
            else
                return nullptr;
            return out.c_str();
        };
        auto integer = [&](const char* name, int64_t def) -> int64_t {
            const Json::Value& v = jsonMember(request, name);
            return isIntegral(v) ? Utils::jsonToInt64(v) : def;
        };
        info.random = optional("random", random, "");
        info.loginType = static_cast<uint8_t>(integer("loginType", 0));
        info.loginFlag = static_cast<uint8_t>(integer("loginMode", 0));
        info.option3 = static_cast<uint16_t>(integer("loginTimeout", 5000));
        info.clientType = optional("clientType", clientType, "Zolva3.0");
        info.ipAddr = optional("clientAddress", clientAddress, "0.0.0.0");
        info.authorityType = optional("authorityType", authorityType, "");
        info.authorityInfo = optional("authorityInfo", authorityInfo, "");
        info.option1 = static_cast<int32_t>(integer("loginSession", 0));
        info.passwordType = optional("passwordType", passwordType, "");
        info.option2 = 4;  // the in-process link to this program's own server
        info.option4 = static_cast<int32_t>(integer("passiveSocket", 0));
        info.deviceId = optional("targetID", targetId, "");
        info.proxyToken = optional("proxyToken", proxyToken, "");
        info.stochasticId = optional("stochastic", stochastic, "");
        return true;
    }
};

}  // namespace

namespace detail {

bool clientIdOf(const Json::Value& id, uint32_t& clientId)
{
    if (!isIntegral(id))
        return false;
    clientId = Utils::jsonToUInt(id);
    return true;
}

Json::Value CSubscibeHelper::digest(const Json::Value& message)
{
    Json::Value d(Json::objectValue);
    d["id"] = Utils::jsonToUInt(jsonMember(message, "id"));
    const Json::Value& params = jsonMember(message, "params");
    if (uint32_t proc = nonZeroUInt(jsonMember(params, "proc")))
        d["proc"] = proc;
    if (uint32_t sid = nonZeroUInt(jsonMember(params, "SID")))
        d["SID"] = sid;
    return d;
}

void CSubscibeHelper::add(uint32_t requestId, const Json::Value& digest, msg_type_t type)
{
    uint32_t proc = 0;
    uint32_t sid = 0;
    if (type != msg_call) {
        proc = Utils::jsonGetUInt(digest, "proc");
        sid = Utils::jsonGetUInt(digest, "SID");
    }
    Infra::CGuard guard(m_mutex);
    auto it = m_nodes.find(requestId);
    if (it != m_nodes.end()) {
        if (it->second.proc == 0 && proc != 0)
            it->second.proc = proc;
        if (it->second.SID == 0 && sid != 0)
            it->second.SID = sid;
        return;
    }
    sub_node_t node;
    node.proc = proc;
    node.SID = sid;
    node.id = Utils::jsonGetUInt(digest, "id");
    node.type = static_cast<uint32_t>(type);
    m_nodes[requestId] = node;
}

bool CSubscibeHelper::removeAttach(const Json::Value& digest, uint32_t& clientId)
{
    uint32_t proc = Utils::jsonGetUInt(digest, "proc");
    uint32_t sid = Utils::jsonGetUInt(digest, "SID");
    Infra::CGuard guard(m_mutex);
    for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it) {
        // Only subscriptions: a pending call that happens to carry the same
        // number must keep its reply.
        if (it->second.type != msg_attach)
            continue;
        if ((proc != 0 && it->second.proc == proc) || (sid != 0 && it->second.SID == sid)) {
            clientId = it->second.id;
            m_nodes.erase(it);
            return true;
        }
    }
    return false;
}

bool CSubscibeHelper::take(const Json::Value& digest, msg_type_t& type, uint32_t& clientId)
{
    uint32_t key = Utils::jsonGetUInt(digest, "id");
    Infra::CGuard guard(m_mutex);
    auto it = m_nodes.find(key);
    if (it == m_nodes.end())
        return false;
    type = static_cast<msg_type_t>(it->second.type);
    clientId = it->second.id;
    if (type == msg_attach)
        it->second.SID = Utils::jsonGetUInt(digest, "SID");
    else
        m_nodes.erase(it);
    return true;
}

bool CSubscibeHelper::findSubscription(uint32_t proc, uint32_t sid, uint32_t& clientId)
{
    Infra::CGuard guard(m_mutex);
    for (const auto& [key, node] : m_nodes) {
        if (node.type != msg_attach)
            continue;
        if ((proc != 0 && node.proc == proc) || (sid != 0 && node.SID == sid)) {
            clientId = node.id;
            return true;
        }
    }
    return false;
}

void CSubscibeHelper::settleAttach(uint32_t requestId, bool confirmed)
{
    Infra::CGuard guard(m_mutex);
    auto it = m_nodes.find(requestId);
    if (it == m_nodes.end() || it->second.type != msg_attach)
        return;
    // The RPC client keys a subscription by its proc and SID and keeps none
    // that has neither: no notification or detach could ever reach it.
    if (confirmed && (it->second.proc != 0 || it->second.SID != 0))
        return;
    ++m_dropped[it->second.id];
    m_nodes.erase(it);
}

bool CSubscibeHelper::takeDropped(uint32_t clientId)
{
    Infra::CGuard guard(m_mutex);
    auto it = m_dropped.find(clientId);
    if (it == m_dropped.end())
        return false;
    if (--it->second == 0)
        m_dropped.erase(it);
    return true;
}

size_t CSubscibeHelper::size()
{
    Infra::CGuard guard(m_mutex);
    return m_nodes.size();
}

}  // namespace detail

CF6Server::CF6Server() : m_signal(nullptr), m_sub_helper(nullptr), m_sessionId(0), m_sessionOpen(false)
{
    m_functors[detail::msg_call] = &CF6Server::callProc;
    m_functors[detail::msg_attach] = &CF6Server::attachProc;
    m_functors[detail::msg_detach] = &CF6Server::detachProc;
}

CF6Server::~CF6Server()
{
    delete m_signal;
    delete m_sub_helper;
}

int CF6Server::handle_close(NetFramework::CNetHandler*)
{
    delete this;
    return 0;
}

uint32_t CF6Server::getSessionId()
{
    Infra::CGuard guard(m_mutex);
    return m_sessionId;
}

bool CF6Server::isSessionOpen()
{
    Infra::CGuard guard(m_mutex);
    return m_sessionOpen;
}

size_t CF6Server::pendingCount()
{
    Infra::CGuard guard(m_mutex);
    return m_sub_helper ? m_sub_helper->size() : 0;
}

bool CF6Server::startSession(const Json::Value& request)
{
    LoginRecord record;
    if (!record.fill(request)) {
        DVRIP_WARN("%s::%s:%d login request lacks serverAddress, serverPort, userName or password!\n", __FILE__,
                   __func__, __LINE__);
        return false;
    }
    if (!m_sessionOpen)
        m_sessionOpen = InitNewSession(&record.info) == 0;
    return m_sessionOpen;
}

Json::Value CF6Server::globalLoginRequest(const Json::Value& request)
{
    Json::Value r(Json::objectValue);
    r["method"] = "global.login";
    Json::Value& params = r["params"];
    params["userName"] = Utils::jsonGetString(request, "userName");
    params["password"] = Utils::jsonGetString(request, "password");
    for (const char* key : {"clientType", "authorityType", "passwordType"}) {
        if (jsonMember(request, key).isString())
            params[key] = jsonMember(request, key);
    }
    if (jsonMember(request, "clientAddress").isString())
        params["ipAddr"] = jsonMember(request, "clientAddress");
    return r;
}

bool CF6Server::loginOneStep(const Json::Value& request, Json::Value& reply)
{
    if (!startSession(request))
        return false;
    if (BlockLogin(reply, loginTicks) <= 0 || !getResponseResult(reply))
        return false;
    m_sessionId = Utils::jsonToUInt(jsonMember(reply, "session"));
    return true;
}

bool CF6Server::loginFirst(const Json::Value& request, Json::Value& reply)
{
    if (!startSession(request))
        return false;
    // The server answers the first step with the challenge as its error:
    // "result" says nothing here.
    if (BlockLogin(globalLoginRequest(request), reply, 1, loginTicks) <= 0)
        return false;
    m_sessionId = static_cast<uint32_t>(Utils::jsonToInt64(jsonMember(reply, "session")));
    return true;
}

bool CF6Server::loginSecond(const Json::Value& request, Json::Value& reply)
{
    DVRIP_DEBUG("%s::%s:%d login_second request = %s!\n", __FILE__, __func__, __LINE__, logText(request).c_str());
    const Json::Value& session = jsonMember(request, "session");
    if (!isIntegral(session) || Utils::jsonToUInt(session) != m_sessionId) {
        DVRIP_WARN("%s::%s:%d login response = %s!\n", __FILE__, __func__, __LINE__, logText(reply).c_str());
        return false;
    }
    if (!m_sessionOpen)
        return false;
    return BlockLogin(globalLoginRequest(request), reply, 2, loginTicks) >= 1 && getResponseResult(reply);
}

bool CF6Server::login(const Json::Value& request, Json::Value& reply)
{
    Infra::CGuard guard(m_mutex);
    DVRIP_DEBUG("%s::%s:%d login request = %s!\n", __FILE__, __func__, __LINE__, logText(request).c_str());
    const Json::Value& time = jsonMember(request, "loginTime");
    const std::string mode = time.isString() ? time.asString() : std::string();
    if (mode == "first")
        return loginFirst(request, reply);
    if (mode == "second")
        return loginSecond(request, reply);
    return loginOneStep(request, reply);
}

bool CF6Server::f6_call(Json::Value& request, const Memory::CPacket& data, detail::ended_subscription_t* ended)
{
    Infra::CGuard guard(m_mutex);
    if (m_signal == nullptr)
        return false;
    if (m_sub_helper == nullptr)
        m_sub_helper = new detail::CSubscibeHelper;
    const Json::Value& method = jsonMember(request, "method");
    uint32_t clientId = 0;
    if (!method.isString() || !detail::clientIdOf(jsonMember(request, "id"), clientId))
        return false;
    const std::string name = method.asString();
    detail::msg_type_t kind = detail::msg_call;
    if (name.find("attach") != std::string::npos)
        kind = detail::msg_attach;
    else if (name.find("detach") != std::string::npos)
        kind = detail::msg_detach;
    detail::ended_subscription_t none;
    return (this->*m_functors[kind])(request, data, ended != nullptr ? *ended : none);
}

bool CF6Server::callProc(Json::Value& request, const Memory::CPacket& data, detail::ended_subscription_t&)
{
    Json::Value d = detail::CSubscibeHelper::digest(request);
    int id = Call(request, static_cast<Proc>(&CF6Server::onReply), callTicks, &data);
    if (id < 1)
        return false;
    m_sub_helper->add(static_cast<uint32_t>(id), d, detail::msg_call);
    return true;
}

bool CF6Server::attachProc(Json::Value& request, const Memory::CPacket&, detail::ended_subscription_t&)
{
    Json::Value d = detail::CSubscibeHelper::digest(request);
    int id = Attach(request, static_cast<Proc>(&CF6Server::onReply), static_cast<Proc>(&CF6Server::onNotify),
                    attachSeconds);
    if (id < 1)
        return false;
    m_sub_helper->add(static_cast<uint32_t>(id), d, detail::msg_attach);
    return true;
}

bool CF6Server::detachProc(Json::Value& request, const Memory::CPacket&, detail::ended_subscription_t& ended)
{
    Json::Value d = detail::CSubscibeHelper::digest(request);
    int id = Detach(request, static_cast<Proc>(&CF6Server::onReply), detachTicks);
    uint32_t attachId = 0;
    if (id > 0 && m_sub_helper->removeAttach(d, attachId)) {
        m_sub_helper->add(static_cast<uint32_t>(id), d, detail::msg_detach);
        ended.ended = true;
        ended.id = attachId;
        return true;
    }
    return false;
}

void CF6Server::emit(const Json::Value& message, const Memory::CPacket& binary, detail::msg_type_t type)
{
    ReceiverSignal* signal;
    {
        Infra::CGuard guard(m_mutex);
        signal = m_signal;
    }
    if (signal == nullptr)
        return;
    Memory::CPacket copy = binary;
    (*signal)(message, &copy, type);
}

void CF6Server::onReply(const Json::Value& message, const Memory::CPacket& binary, uint32_t tag)
{
    Json::Value m = message.isNull() ? Json::Value(Json::objectValue) : message;
    if (!m.isObject())
        return;
    if (!m.isMember("id"))
        m["id"] = tag;
    detail::msg_type_t type = detail::msg_call;
    uint32_t clientId = 0;
    {
        Infra::CGuard guard(m_mutex);
        const Json::Value digest = detail::CSubscibeHelper::digest(m);
        if (m_sub_helper == nullptr || !m_sub_helper->take(digest, type, clientId))
            return;
        // An attach the RPC client did not take up (refused, timed out, or
        // named by neither proc nor SID) gets no notification and no
        // detach: its record goes with this reply.
        if (type == detail::msg_attach)
            m_sub_helper->settleAttach(Utils::jsonGetUInt(digest, "id"), confirmsSubscription(m));
    }
    m["id"] = clientId;
    emit(m, binary, type);
}

void CF6Server::onNotify(const Json::Value& message, const Memory::CPacket& binary, uint32_t tag)
{
    if (!message.isObject())
        return;
    // A notification names its subscription by proc ("callback") or SID,
    // never by the request id under which the attach went out.
    const Json::Value& params = jsonMember(message, "params");
    uint32_t proc = nonZeroUInt(jsonMember(message, "callback"));
    if (proc == 0)
        proc = nonZeroUInt(jsonMember(params, "proc"));
    uint32_t sid = nonZeroUInt(jsonMember(params, "SID"));
    uint32_t clientId = 0;
    {
        Infra::CGuard guard(m_mutex);
        if (m_sub_helper == nullptr)
            return;
        bool found = m_sub_helper->findSubscription(proc, sid, clientId) ||
                     m_sub_helper->findSubscription(tag, tag, clientId);
        if (!found)
            return;
    }
    Json::Value m = message;
    m["id"] = clientId;
    emit(m, binary, detail::msg_attach);
}

bool CF6Server::takeDroppedAttach(uint32_t clientId)
{
    Infra::CGuard guard(m_mutex);
    return m_sub_helper != nullptr && m_sub_helper->takeDropped(clientId);
}

bool CF6Server::attach(const Receiver& receiver)
{
    Infra::CGuard guard(m_mutex);
    if (m_signal == nullptr)
        m_signal = new ReceiverSignal(1);
    m_signal->attach(receiver);
    return m_signal->isAttached(receiver);
}

bool CF6Server::detach(const Receiver& receiver)
{
    ReceiverSignal* signal;
    {
        Infra::CGuard guard(m_mutex);
        signal = m_signal;
    }
    // Never attached: nothing to remove.
    if (signal == nullptr)
        return false;
    // Waits outside the adaptor lock: the receiver may be running on a
    // reply thread that needs that lock to finish.
    return signal->detach(receiver, true) >= 0;
}

bool CF6Server::logout(Json::Value& reply)
{
    Infra::CGuard guard(m_mutex);
    if (!m_sessionOpen)
        return false;
    BlockLogout(reply, logoutTicks);
    m_sessionOpen = false;
    return true;
}

}  // namespace F6Adaptor
}  // namespace Zolva
