// The login requests of CRPCModule: the first step announces the user with
// a masked password; the second proves the password in the form the
// server's challenge asks for (Base64, digest or plain).
#include "rpcframework/client/RPCModule.h"
#include "rpcframework/client/RPCModuleInternal.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include "infra/component/ServerInfo.h"
#include "infra/infra3/Base64.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Md5.h"
#include "infra/infra3/Mutex.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/client/ServerInfoCopy.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcframework/common/RPCLog.h"

namespace Zolva {
namespace RPCFramework {

using Component::ServerInfo;
using Utils::jsonMember;

namespace {

// The component error that announces a login challenge.
constexpr int64_t kLoginChallenge = 0x1003000F;

bool present(const char* text)
{
    return text != nullptr;
}

bool nonEmpty(const char* text)
{
    return text != nullptr && text[0] != '\0';
}

std::string md5Upper(const std::string& text)
{
    Utils::CMd5 md5;
    md5.update(text.data(), text.size());
    char hex[33] = {};
    if (!md5.hex(hex))
        return std::string();
    for (char* c = hex; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return hex;
}

std::string base64(const std::string& text)
{
    std::vector<char> out(static_cast<size_t>(Infra::base64EncodedSize(static_cast<int>(text.size()))));
    Infra::base64Encode(out.data(), text.data(), static_cast<int>(text.size()));
    return out.data();
}

} // namespace

int CRPCModule::get_login_req_from_svrinfo(Json::Value& request, const ServerInfo& info,
                                           bool userOptional)
{
    request = Json::Value(Json::objectValue);
    Json::Value params(Json::objectValue);
    switch (info.loginType) {
    case 0:
        request["method"] = "global.login";
        break;
    case 1:
        request["method"] = "centerManagerSupport.login";
        break;
    case 2:
        request["method"] = "centerManagerServer.login";
        break;
    case 3:
        request["method"] = "global.login";
        params["loginType"] = "LDAP";
        break;
    case 4:
        request["method"] = "global.login";
        params["loginType"] = "ActiveDirectory";
        break;
    case 5:
        request["method"] = "global.login";
        params["loginType"] = "Loopback";
        break;
    default:
        RPC_ERROR("this:%p,svrinfo.loginType[%d] is error!\n", static_cast<void*>(this),
                  info.loginType);
        return -1;
    }
    request["id"] = 1;
    request["session"] = 0;
    // The first step never carries the password.
    params["password"] = "*******";
    if (present(info.clientType))
        params["clientType"] = info.clientType;
    if (present(info.ipAddr))
        params["ipAddr"] = info.ipAddr;
    if (!userOptional && !nonEmpty(info.userName)) {
        RPC_ERROR("this:%p,userName is NULL!\n", static_cast<void*>(this));
        return -1;
    }
    if (present(info.userName))
        params["userName"] = info.userName;
    if (present(info.deviceId))
        params["deviceId"] = info.deviceId;
    if (present(info.proxyToken))
        params["proxyToken"] = info.proxyToken;
    if (present(info.authorityType))
        params["authorityType"] = info.authorityType;
    if (present(info.authorityType)) {
        const std::string type = info.authorityType;
        if (type.empty() || type == "Default" || type == "Plain" || type == "OldDigest") {
            params["authorityInfo"] = "";
        } else if (type == "HttpDigest" && present(info.authorityInfo) && present(info.random)) {
            params["authorityInfo"] = info.authorityInfo;
            params["random"] = info.random;
        }
    }
    request["params"] = params;
    return 0;
}

int CRPCModule::get_second_login_req(const Json::Value& firstReply, Json::Value& request)
{
    Infra::CGuard guard(m_internal->mutex);
    const ServerInfo& info = m_internal->info.get();
    if (!present(info.userName) || !present(info.password)) {
        RPC_ERROR("RPC Check param error!\n");
        return -1;
    }
    const Json::Value& replyParams = jsonMember(firstReply, "params");
    const Json::Value& encryptionValue = jsonMember(replyParams, "encryption");
    if (!encryptionValue.isString())
        return -1;
    const std::string encryption = encryptionValue.asString();
    const std::string user = info.userName;
    const std::string password = info.password;

    if (encryption == "Basic" || encryption == "OldDigest") {
        if (get_login_req_from_svrinfo(request, info, false) < 0) {
            Infra::setLastError(RPC_ERROR_INVALID_PARAM);
            return -1;
        }
        if (encryption == "Basic") {
            // The whole credential: a long name or password must not be cut.
            request["params"]["password"] = base64(user + ":" + password);
        } else {
            request["params"]["password"] = password;
            if (nonEmpty(info.passwordType))
                request["params"]["passwordType"] = info.passwordType;
        }
        return 0;
    }

    const Json::Value& realm = jsonMember(replyParams, "realm");
    const Json::Value& random = jsonMember(replyParams, "random");
    if ((encryption == "Default" || encryption.empty()) && realm.isString() && random.isString()) {
        if (get_login_req_from_svrinfo(request, info, false) < 0) {
            RPC_ERROR("this:%p,get login request error! request: %s\n", static_cast<void*>(this),
                      Utils::jsonWriteCompact(request).c_str());
            Infra::setLastError(RPC_ERROR_INVALID_PARAM);
            return -1;
        }
        Json::Value& params = request["params"];
        if (Utils::jsonGetString(params, "authorityType") == "HttpDigest" &&
            jsonMember(params, "authorityInfo").isString() && jsonMember(params, "random").isString()) {
            RPC_INFO("this:%p,get_second_login_req HttpDigest \n", static_cast<void*>(this));
            params["password"] = password;
            return 0;
        }
        const std::string inner = md5Upper(user + ":" + realm.asString() + ":" + password);
        const std::string outer = inner.empty() ? inner : md5Upper(user + ":" + random.asString() + ":" + inner);
        if (outer.empty()) {
            RPC_ERROR("this:%p,no MD5 for the login digest!\n", static_cast<void*>(this));
            return -1;
        }
        params["password"] = outer;
        params["random"] = random.asString();
        params["realm"] = realm.asString();
        params["passwordType"] = "Default";
        return 0;
    }
    RPC_WARN("this:%p,server first login response error!\n", static_cast<void*>(this));
    return -1;
}

int CRPCModule::BlockLogin(Json::Value& reply, int ticks)
{
    RPC_TRACE_INFO(rpcTraceClient, "this: %p, BlockLogin, time out: %d\n",
                   static_cast<void*>(this), ticks);
    Json::Value request;
    {
        Infra::CGuard guard(m_internal->mutex);
        if (m_internal->proxy == nullptr)
            return -1;
        if (get_login_req_from_svrinfo(request, m_internal->info.get(), true) < 0) {
            Infra::setLastError(RPC_ERROR_INVALID_PARAM);
            RPC_WARN("this:%p,Login request error! invalid param\n", static_cast<void*>(this));
            return -1;
        }
    }
    const int first = block_login(request, reply, 1, ticks);
    if (reply.isNull() || first <= 0)
        return 0;
    if (getResponseResult(reply))
        return 1;
    const Json::Value& code = jsonMember(jsonMember(reply, "error"), "code");
    if (code.isIntegral() && !code.isBool()) {
        const int64_t number = Utils::jsonToInt64(code);
        if (number != 401 && number != kLoginChallenge)
            return first;
        Json::Value second;
        if (get_second_login_req(reply, second) < 0)
            return first;
        return block_login(second, reply, 2, ticks);
    }
    RPC_WARN("this:%p,login response invalid,rsp:%s!!\n", static_cast<void*>(this),
             Utils::jsonWriteCompact(reply).c_str());
    return first;
}

} // namespace RPCFramework
} // namespace Zolva
