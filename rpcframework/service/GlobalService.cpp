#include "rpcframework/service/GlobalService.h"

#include <cstdio>
#include <cstring>

#include <json/value.h>

#include "infra/component/Component.h"
#include "infra/component/ComponentError.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Time.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/common/JsonText.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcframework/common/RPCLog.h"
#include "rpcframework/service/OptionalComponents.h"

namespace Zolva {
namespace RPCFramework {

namespace {

const char* const kGlobalMethods[] = {
    "global.login", "global.logout", "global.keepAlive", "global.setCurrentTime", "global.getCurrentTime",
    "global.listMethod",
};

bool isInteger(const Json::Value& v)
{
    return v.type() == Json::intValue || v.type() == Json::uintValue;
}

std::string text(const char* s)
{
    return s != nullptr ? s : "";
}

uint8_t loginTypeOf(const std::string& type)
{
    if (type == "CMS")
        return 1;
    if (type == "LDAP")
        return 3;
    if (type == "ActiveDirectory")
        return 4;
    if (type == "Loopback")
        return 5;
    return 0;
}

// The texts a login record points to, kept alive for the call.
struct LoginRecordTexts {
    std::string userName;
    std::string password;
    std::string passwordType;
    std::string random;
    std::string authorityType;
    std::string authorityInfo;
    std::string stochastic;
    std::string clientType;
    std::string clientAddress;
};

} // namespace

CGlobalService::CGlobalService()
{
    AddMethod("global.login", &CGlobalService::login);
    AddMethod("global.logout", &CGlobalService::logout);
    RPC_TRACE("this:%p,CGlobalService creat\n", static_cast<void*>(static_cast<CRPCServiceBase*>(this)));
}

CGlobalService::~CGlobalService()
{
    RPC_TRACE("this:%p,CGlobalService delete!\n", static_cast<void*>(static_cast<CRPCServiceBase*>(this)));
    Infra::CGuard guard(m_loginMutex);
    if (m_client)
        m_client->logout();
}

int CGlobalService::Init(const Json::Value&)
{
    AddMethod("global.keepAlive", &CGlobalService::keepAlive);
    AddMethod("global.setCurrentTime", &CGlobalService::setCurrentTime);
    AddMethod("global.getCurrentTime", &CGlobalService::getCurrentTime);
    AddMethod("global.listMethod", &CGlobalService::listMethod);
    return 0;
}

void CGlobalService::Close()
{
    {
        Infra::CGuard guard(m_timerMutex);
        const int id = m_keepAliveTimerId.exchange(0);
        if (id != 0)
            DestroyTimer(id);
    }
    NetFramework::CNetHandler::Close();
}

int CGlobalService::handle_close(NetFramework::CNetHandler*)
{
    delete this;
    return 0;
}

void CGlobalService::restartTimer()
{
    Infra::CGuard guard(m_timerMutex);
    const int old = m_keepAliveTimerId.exchange(0);
    if (old != 0)
        DestroyTimer(old);
    const int id = SetTimer(static_cast<int64_t>(m_keepAliveInterval.load()) * 1000000);
    // -1: the handler is closing and gets no timer.
    m_keepAliveTimerId.store(id == -1 ? 0 : id);
}

int64_t CGlobalService::handle_timeout(int id)
{
    if (id != m_keepAliveTimerId.load())
        return -1;
    if (m_missedKeepAlive.load() < 1) {
        ++m_missedKeepAlive;
        return 0;
    }
    int expected = id;
    if (!m_keepAliveTimerId.compare_exchange_strong(expected, 0))
        return -1;  // replaced by a keep-alive meanwhile
    RPC_WARN("this:%p,session:%d keep alive failed, interval: %d\n",
             static_cast<void*>(static_cast<CRPCServiceBase*>(this)), m_sessionId.load(), m_keepAliveInterval.load());
    {
        Infra::CGuard guard(m_loginMutex);
        if (m_client)
            m_client->logout();
    }
    CloseSession();
    return -1;
}

int CGlobalService::login(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                          Memory::CPacket&)
{
    // Two login requests of one connection may run on two workers at once;
    // the steps must follow each other.
    Infra::CGuard guard(m_loginMutex);
    response["result"] = false;

    const Json::Value& params = Utils::jsonMember(request, "params");
    if (!request.isObject() || !params.isObject()) {
        Infra::setLastError(RPC_ERROR_INVALID_PARAM);
        return CALL_REPLY_CLOSE;
    }
    const Json::Value& userName = Utils::jsonMember(params, "userName");
    const Json::Value& password = Utils::jsonMember(params, "password");
    if (m_loginStep == 1 && (!userName.isString() || !password.isString())) {
        Infra::setLastError(RPC_ERROR_INVALID_PARAM);
        return CALL_REPLY_CLOSE;
    }
    if (!Utils::jsonMember(params, "clientType").isString() || !isInteger(Utils::jsonMember(request, "id"))) {
        Infra::setLastError(RPC_ERROR_INVALID_PARAM);
        return CALL_REPLY_CLOSE;
    }

    LoginRecordTexts texts;
    Component::ServerInfo record{};
    auto stringParam = [&](const char* name, std::string& out) -> const char* {
        const Json::Value& v = Utils::jsonMember(params, name);
        if (!v.isString())
            return nullptr;
        out = v.asString();
        return out.c_str();
    };
    record.userName = stringParam("userName", texts.userName);
    record.password = stringParam("password", texts.password);
    record.passwordType = stringParam("passwordType", texts.passwordType);
    record.random = stringParam("random", texts.random);
    record.authorityType = stringParam("authorityType", texts.authorityType);
    record.authorityInfo = stringParam("authorityInfo", texts.authorityInfo);
    record.loginType = loginTypeOf(Utils::jsonGetString(params, "loginType"));
    const Json::Value& stochastic = Utils::jsonMember(params, "stochasticId");
    if (isInteger(stochastic)) {
        texts.stochastic = stochastic.isUInt64() && !stochastic.isInt64()
                               ? std::to_string(stochastic.asUInt64())
                               : std::to_string(stochastic.asInt64());
        if (texts.stochastic.size() > 63)
            texts.stochastic.resize(63);
        record.stochasticId = texts.stochastic.c_str();
    }
    record.clientType = stringParam("clientType", texts.clientType);

    // The address that failed logins are counted against. A network peer
    // could name any address in "ipAddr"; only its socket's address counts.
    // An in-process caller forwards the address of its own client.
    std::memset(m_peerAddress, 0, sizeof m_peerAddress);
    GetPeerAddress(m_peerAddress, sizeof m_peerAddress - 1);
    texts.clientAddress = m_peerAddress;
    if (!IsNetworkSession()) {
        const std::string ipAddr = Utils::jsonPathString(request, "params.ipAddr");
        if (!ipAddr.empty() && ipAddr != "0.0.0.0")
            texts.clientAddress = ipAddr;
    }
    record.ipAddr = texts.clientAddress.c_str();

    if (m_loginStep == 0) {
        m_sessionId.store(AllocSessionID());
        RPC_TRACE_INFO(rpcTraceRequest, "this: %p, allocSessionID: %d\n",
                       static_cast<void*>(static_cast<CRPCServiceBase*>(this)), m_sessionId.load());
        const Json::Value& deviceId = Utils::jsonMember(params, "deviceId");
        if (deviceId.isString() && !deviceId.asString().empty()) {
            Infra::setLastError(RPC_ERROR_METHOD_NOT_FOUND);
            return CALL_REPLY_CLOSE;
        }
        m_client = Component::getComponentInstance<Component::IClient>(record, Component::localClassId,
                                                                       Component::emptyServerInfo);
        m_targetClass = Component::localClassId.name;
        if (!m_client)
            return CALL_REPLY_CLOSE;
        // reservedOp2 is the client's "needs no challenge" question.
        if (m_client->reservedOp2())
            return finishLogin(response);
        Component::LoginChallenge challenge;
        if (!m_client->getLoginChallenge(challenge))
            return CALL_REPLY_CLOSE;
        Infra::setLastError(Component::errorLoginChallenge);
        Json::Value& out = response["params"];
        out["encryption"] = challenge.encryption;
        out["realm"] = challenge.realm;
        out["random"] = challenge.random;
        out["authorization"] = challenge.authorization;
        out["mac"] = challenge.mac;
        response["session"] = m_sessionId.load();
        m_random = challenge.random;
        m_loginStep = 1;
        return CALL_REPLY;
    }

    if (m_loginStep == 1 && password.isString()) {
        // The answer is checked against the challenge this session sent,
        // whatever "random" the client names, and that challenge is used
        // once: every way out of this step replies or ends the login.
        texts.random = m_random;
        record.random = texts.random.c_str();
        m_random.clear();
        if (!m_client) {
            RPC_WARN("this:%p, m_client is null, get Local Client failed!\n",
                     static_cast<void*>(static_cast<CRPCServiceBase*>(this)));
            return CALL_REPLY_CLOSE;
        }
        Infra::setLastError(0);
        // loginAs is the client's check of a second login record.
        if (m_client->loginAs(record)) {
            m_client->saveUserName(record.userName);
            return finishLogin(response);
        }
        RPC_DEBUG("this:%p, global login failed! \n", static_cast<void*>(static_cast<CRPCServiceBase*>(this)));
        unsigned int error = Infra::getLastError();
        // The user manager tells a wrong name from a wrong password; the
        // JSON-RPC reply names neither, as it always did.
        if (error == 0 || error == Component::errorInvalidUserName || error == Component::errorInvalidPassword)
            error = Component::errorInvalidUserOrPassword;
        Component::TComPtr<Manager::IUserLoginError> counter = Component::getLocalInstance<Manager::IUserLoginError>();
        if (!counter) {
            RPC_WARN("this:%p,getComponentInstance<Manager::IUserLoginError> Local faild!\n",
                     static_cast<void*>(static_cast<CRPCServiceBase*>(this)));
        } else {
            int remaining = 3;
            int lock = 0;
            counter->getRemainLoginTimes(record.userName, record.clientType, record.ipAddr, remaining);
            counter->getRemainLockSecond(record.userName, record.clientType, record.ipAddr, lock);
            response["params"]["remainLoginTimes"] = remaining;
            response["params"]["remainLockSecond"] = lock;
        }
        Infra::setLastError(error);
        return CALL_REPLY_CLOSE;
    }

    Infra::setLastError(RPC_ERROR_INTERNAL);
    return CALL_REPLY_CLOSE;
}

int CGlobalService::finishLogin(Json::Value& response)
{
    Json::Value debugInfo;
    GetSessionDebugInfo(debugInfo);
    RPC_DEBUG("this:%p,debugInfo: %s\n", static_cast<void*>(static_cast<CRPCServiceBase*>(this)),
              jsonLogText(debugInfo).c_str());

    response["result"] = true;
    response["params"] = Json::Value(Json::objectValue);
    response["params"]["keepAliveInterval"] = m_keepAliveInterval.load() / 2;
    m_loginStep = 2;

    if (m_client) {
        Component::ServerInfo info{};
        if (m_client->getServerInfo(info)) {
            Json::Value authority(Json::objectValue);
            authority["UserName"] = text(info.userName);
            authority["Password"] = text(info.password);
            authority["Random"] = text(info.random);
            authority["ClientType"] = text(info.clientType);
            authority["ClientAddress"] = text(info.ipAddr);
            authority["LoginSession"] = info.option1;
            RPC_DEBUG("this:%p,authority: %s\n", static_cast<void*>(static_cast<CRPCServiceBase*>(this)),
                      jsonLogText(authority).c_str());
            SetAuthority(authority);
        } else {
            RPC_WARN("this:%p,Get ServerInfo from IClient Failed!\n",
                     static_cast<void*>(static_cast<CRPCServiceBase*>(this)));
        }
    }
    if (m_keepAliveTimerId.load() == 0)
        restartTimer();

    SetTargetClassID(Component::ClassID(m_targetClass.c_str()));
    int clientId = 0;
    if (m_client)
        m_client->getID(clientId);
    SetClientID(clientId);
    return CALL_LOGIN_DONE;
}

int CGlobalService::logout(const Json::Value&, const Memory::CPacket&, Json::Value& response, Memory::CPacket&)
{
    bool result = false;
    {
        Infra::CGuard guard(m_loginMutex);
        if (m_client) {
            result = m_client->logout();
        } else {
            Infra::setLastError(RPC_ERROR_INTERNAL);
        }
    }
    response["result"] = result;
    RPC_DEBUG("this:%p,gloabl.logout. result:%s .\n", static_cast<void*>(static_cast<CRPCServiceBase*>(this)),
              result ? "true" : "false");
    return CALL_REPLY_CLOSE;
}

int CGlobalService::keepAlive(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                              Memory::CPacket&)
{
    const Json::Value& timeout = Utils::jsonPath(request, "params.timeout");
    // A period of 0 or less would make the timer fire at once or never: such
    // a "timeout" changes nothing.
    if (isInteger(timeout) && Utils::jsonToInt64(timeout) > 0) {
        const int64_t t = Utils::jsonToInt64(timeout);
        const int32_t interval = t > DEFAULT_KEEPALIVE_INTERVAL / 2 ? DEFAULT_KEEPALIVE_INTERVAL
                                                                     : static_cast<int32_t>(2 * t);
        if (interval != m_keepAliveInterval.load()) {
            m_keepAliveInterval.store(interval);
            restartTimer();
        }
    }
    m_missedKeepAlive.store(0);
    response["result"] = true;
    response["params"]["timeout"] = m_keepAliveInterval.load() / 2;
    return CALL_REPLY;
}

Component::TComPtr<Component::IClient> CGlobalService::clockClient()
{
    if (GetClientID() == -1) {
        Component::ServerInfo empty{};
        return Component::getComponentInstance<Component::IClient>(empty, Component::localClassId,
                                                                   Component::emptyServerInfo);
    }
    Infra::CGuard guard(m_loginMutex);
    return m_client;
}

int CGlobalService::setCurrentTime(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                   Memory::CPacket&)
{
    const Json::Value& params = Utils::jsonMember(request, "params");
    const Json::Value& timeText = Utils::jsonMember(params, "time");
    if (!params.isObject() || !timeText.isString()) {
        Infra::setLastError(RPC_ERROR_INVALID_PARAM);
        return CALL_REPLY;
    }
    Component::TComPtr<Component::IClient> client = clockClient();
    if (!client) {
        Infra::setLastError(RPC_ERROR_INTERNAL);
        return CALL_REPLY;
    }
    const Json::Value& toleranceValue = Utils::jsonMember(params, "tolerance");
    const int tolerance = isInteger(toleranceValue) ? Utils::jsonToInt(toleranceValue) : 0;
    Infra::CTime time;
    const std::string textValue = timeText.asString();
    const int read = std::sscanf(textValue.c_str(), "%d-%d-%d %d:%d:%d", &time.year, &time.month, &time.day,
                                 &time.hour, &time.minute, &time.second);
    if (read != 6 || !isValidSystemTime(time)) {
        response["result"] = false;
        Infra::setLastError(RPC_ERROR_INVALID_PARAM);
        return CALL_REPLY;
    }
    if (client->setCurrentTime(time, tolerance)) {
        response["result"] = true;
    } else {
        response["result"] = false;
        Infra::setLastError(RPC_ERROR_INVALID_PARAM);
    }
    return CALL_REPLY;
}

int CGlobalService::getCurrentTime(const Json::Value&, const Memory::CPacket&, Json::Value& response,
                                   Memory::CPacket&)
{
    Component::TComPtr<Component::IClient> client = clockClient();
    if (!client) {
        Infra::setLastError(RPC_ERROR_INTERNAL);
        return CALL_REPLY;
    }
    Infra::CTime time;
    if (!client->getCurrentTime(time)) {
        Infra::setLastError(RPC_ERROR_INTERNAL);
        return CALL_REPLY;
    }
    response["params"]["time"] = time.format("yyyy-MM-dd HH:mm:ss", 7);
    response["result"] = true;
    return CALL_REPLY;
}

int CGlobalService::listMethod(const Json::Value&, const Memory::CPacket&, Json::Value& response,
                               Memory::CPacket&)
{
    Json::Value& methods = response["params"]["method"];
    methods = Json::Value(Json::arrayValue);
    for (const char* name : kGlobalMethods)
        methods.append(name);
    response["result"] = true;
    return CALL_REPLY;
}

} // namespace RPCFramework
} // namespace Zolva
