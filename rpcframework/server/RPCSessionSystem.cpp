// The methods every session answers on its own: introspection, the version,
// and the batch calls "system.multicall" and "system.multiSec".
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

#include "infra/component/Component.h"
#include "infra/infra3/Error.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/common/JsonText.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcframework/common/RPCLog.h"
#include "rpcframework/server/RPCServer.h"
#include "rpcframework/server/RPCSession.h"
#include "rpcframework/server/RPCSessionUtil.h"
#include "rpcframework/service/OptionalComponents.h"
#include "rpcframework/service/RPCServiceBase.h"

namespace Zolva {
namespace RPCFramework {

namespace {

struct SystemMethodHelp {
    const char* name;
    const char* description;
    const char* signature;
};

const SystemMethodHelp kSystemHelp[] = {
    {"system.listService", "list all of services supported by this server!", "null"},
    {"system.listMethod", "list all of method supported by this service!", "null"},
    {"system.methodSignature", "get the signature of the method!", "char* methodName"},
    {"system.methodHelp", "get the description of the method!", "char* methodName"},
    {"system.multicall", "call a group of methods!", "a request array"},
    {"system.getAPIVersion", "get the server's version!", "null"},
    {"system.multiSec", "a encrypt multicall!", "null"},
};

const char* const kSystemMethods[] = {
    "system.listService", "system.multicall",  "system.listMethod",
    "system.methodSignature", "system.methodHelp", "system.getAPIVersion",
};

Component::TComPtr<RPCServer::IRPCCipher> cipherComponent()
{
    return Component::getLocalInstance<RPCServer::IRPCCipher>();
}

// The smallest multiple of 32 above the length, times 1.5.
size_t cipherBufferSize(size_t length)
{
    return (length / 32 + 1) * 48;
}

void setParamError(Json::Value& reply, unsigned int code)
{
    reply["result"] = false;
    Infra::setLastError(code);
}

} // namespace

void CRPCSession::dealSystemCall(Json::Value& request)
{
    const std::string method = Utils::jsonGetString(request, "method");
    if (method == "system.multicall")
        multiCall(request, false);
    else if (method == "system.multiSec")
        multiCall(request, true);
    else if (method == "system.listService")
        listService(request);
    else if (method == "system.listMethod")
        listMethod(request);
    else if (method == "system.methodHelp")
        methodHelp(true, request);
    else if (method == "system.methodSignature")
        methodHelp(false, request);
    else if (method == "system.getAPIVersion")
        getAPIVersion(request);
    else
        unknownSystemMethod(request);
}

void CRPCSession::listService(Json::Value& request)
{
    Json::Value reply;
    Memory::CPacket none;
    reply["result"] = true;
    Json::Value& services = reply["params"]["service"];
    services.append("system");
    refresh_routes();
    for (const auto& route : m_route_map)
        services.append(route.first);
    proc_sending(request, reply, none);
}

void CRPCSession::listMethod(Json::Value& request)
{
    Json::Value reply;
    Memory::CPacket none;
    reply["result"] = true;
    Json::Value& methods = reply["params"]["method"];
    for (const char* name : kSystemMethods)
        methods.append(name);
    if (cipherComponent())
        methods.append("system.multiSec");
    proc_sending(request, reply, none);
}

void CRPCSession::getAPIVersion(Json::Value& request)
{
    Json::Value reply;
    Memory::CPacket none;
    reply["result"] = true;
    reply["params"]["version"] = CRPCServer::GetVersion();
    proc_sending(request, reply, none);
}

void CRPCSession::unknownSystemMethod(Json::Value& request)
{
    Json::Value reply;
    Memory::CPacket none;
    setParamError(reply, RPC_ERROR_METHOD_NOT_FOUND);
    proc_sending(request, reply, none);
}

void CRPCSession::systemMethodHelp(bool help, const std::string& name, Json::Value& reply)
{
    for (const SystemMethodHelp& entry : kSystemHelp) {
        if (name == entry.name) {
            reply["result"] = true;
            if (help)
                reply["params"]["description"] = entry.description;
            else
                reply["params"]["signature"] = entry.signature;
            return;
        }
    }
    setParamError(reply, RPC_ERROR_METHOD_NOT_FOUND);
}

void CRPCSession::methodHelp(bool help, Json::Value& request)
{
    Json::Value reply;
    Memory::CPacket none;
    const Json::Value& params = Utils::jsonMember(request, "params");
    const Json::Value& nameValue = Utils::jsonMember(params, "methodName");
    if (!params.isObject() || !nameValue.isString() || nameValue.asString().find('.') == std::string::npos) {
        setParamError(reply, RPC_ERROR_INVALID_PARAM);
        proc_sending(request, reply, none);
        return;
    }
    const std::string name = nameValue.asString();
    const std::string serviceName = name.substr(0, name.find('.'));
    CRPCServiceBase* service = get_service(serviceName);
    if (service != nullptr) {
        service->EnterCall(true);
        m_mutex.leave();
        const std::string text = help ? service->GetMethodHelpInfo(name.c_str())
                                      : service->GetMethodSignature(name.c_str());
        m_mutex.enter();
        service->EnterCall(false);
        reply["result"] = true;
        reply["params"][help ? "description" : "signature"] = text;
        release_if_closing(service);
        proc_sending(request, reply, none);
        check_final_close();
        return;
    }
    if (serviceName != "system") {
        setParamError(reply, RPC_ERROR_METHOD_NOT_FOUND);
        proc_sending(request, reply, none);
        return;
    }
    systemMethodHelp(help, name, reply);
    proc_sending(request, reply, none);
}

void CRPCSession::multiCall(Json::Value& request, bool secure)
{
    Json::Value reply;
    reply["params"] = Json::Value();
    reply["result"] = false;
    reply["session"] = m_session.load();
    reply["id"] = Utils::jsonMember(request, "id");
    Memory::CPacket attachment;
    Memory::CPacket none;
    std::string salt;
    std::string cipher;
    if (secure && decryptMultiSec(request, reply, salt, cipher) != 0) {
        proc_sending(request, reply, none);
        return;
    }
    if (dealMultiCall(request, attachment, reply, attachment) != 0)
        return;
    if (secure)
        encryptMultiSec(request, reply, salt, cipher);
    proc_sending(request, reply, none);
}

int CRPCSession::dealMultiCall(Json::Value& request, Memory::CPacket& in, Json::Value& reply, Memory::CPacket& out)
{
    const Json::Value& calls = Utils::jsonMember(request, "params");
    if (!calls.isArray() || calls.empty()) {
        setParamError(reply, RPC_ERROR_INVALID_PARAM);
        return 0;
    }
    const Json::ArrayIndex count = calls.size();
    Json::Value& replies = reply["params"];
    replies = Json::Value(Json::arrayValue);
    replies.resize(count);
    const std::string method = Utils::jsonGetString(request, "method");
    const int id = Utils::jsonGetInt(request, "id");
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        Json::Value& entry = replies[i];
        entry = Json::Value(Json::objectValue);
        entry["result"] = false;
        entry["params"] = Json::Value();

        const Json::Value& call = calls[i];
        const Json::Value& callMethod = Utils::jsonMember(call, "method");
        const Json::Value& callId = Utils::jsonMember(call, "id");
        if (!call.isObject() || !callMethod.isString() || !isIntegral(callId)) {
            RPC_ERROR("this:%p,invalid call in multicall:%s\n", static_cast<void*>(this), jsonLogText(call).c_str());
            continue;
        }
        entry["id"] = callId;
        if (isIntegral(Utils::jsonMember(call, "session")))
            entry["session"] = m_session.load();

        if (!checkAuthority(call)) {
            const unsigned int code = Infra::getLastError();
            entry["result"] = false;
            entry["error"]["code"] = code;
            entry["error"]["message"] = Infra::getErrorMessage(static_cast<int>(code));
            if (code == RPC_ERROR_INTERNAL) {
                sendErrorResponse(request, RPC_ERROR_INTERNAL);
                Close();
                return -1;
            }
            continue;
        }
        const std::string name = callMethod.asString();
        const size_t dot = name.find('.');
        if (dot == std::string::npos) {
            sendErrorResponse(request, RPC_ERROR_INVALID_REQUEST);
            Close();
            return -1;
        }
        CRPCServiceBase* service = get_service(name.substr(0, dot));
        if (service == nullptr)
            continue;

        service->EnterCall(true);
        Infra::setLastError(RPC_ERROR_UNKNOWN);
        RPC_TRACE_INFO(rpcTraceRequest, "this: %p, multical sub request begin, class:%s, method:%s, id=%d\n",
                       static_cast<void*>(this), typeid(*service).name(), method.c_str(), id);
        const int ret = call_service(service, call, in, entry, out);
        RPC_TRACE_INFO(rpcTraceRequest, "this: %p, multical sub request end, class:%s, method:%s, id=%d, ret: %d\n",
                       static_cast<void*>(this), typeid(*service).name(), method.c_str(), id, ret);
        fillResponseError(entry);
        service->EnterCall(false);

        if (release_if_closing(service)) {
            proc_sending(request, reply, out);
            check_final_close();
            return -1;
        }
        if (ret != CALL_REPLY) {
            sendErrorResponse(request, RPC_ERROR_INVALID_REQUEST);
            Close();
            return -1;
        }
    }
    reply["result"] = true;
    return 0;
}

int CRPCSession::decryptMultiSec(Json::Value& request, Json::Value& reply, std::string& salt, std::string& cipher)
{
    Component::TComPtr<RPCServer::IRPCCipher> component = cipherComponent();
    if (!component) {
        RPC_WARN("this:%p,getComponentInstance<RPCServer::IRPCCipher> Local faild!\n", static_cast<void*>(this));
        setParamError(reply, RPC_ERROR_METHOD_NOT_FOUND);
        return -1;
    }
    const Json::Value& params = Utils::jsonMember(request, "params");
    const Json::Value& saltValue = Utils::jsonMember(params, "salt");
    const Json::Value& cipherValue = Utils::jsonMember(params, "cipher");
    if (!request.isObject() || !params.isObject() || !saltValue.isString() || !cipherValue.isString() ||
        !params.isMember("content")) {
        RPC_WARN("this:%p,invailed system.multiSec requset !\n", static_cast<void*>(this));
        setParamError(reply, RPC_ERROR_PARSE);
        return -1;
    }
    RPC_TRACE_INFO(rpcTraceRequest, "this: %p, Start MultiSec request decrypt. request before decrypt :%s\n",
                   static_cast<void*>(this), jsonLogText(request).c_str());
    const std::string content = Utils::jsonGetString(params, "content");
    unsigned size = static_cast<unsigned>(cipherBufferSize(content.size()));
    char* buffer = static_cast<char*>(std::calloc(size, 1));
    if (buffer == nullptr) {
        RPC_WARN("this:%p,malloc multiSec buf failed.\n", static_cast<void*>(this));
        setParamError(reply, RPC_ERROR_PARSE);
        return -1;
    }
    salt = saltValue.asString();
    cipher = cipherValue.asString();
    if (!component->decrypt(content.c_str(), static_cast<unsigned>(content.size()), salt, cipher, &buffer, &size)) {
        RPC_WARN("this:%p,RPCServer::IRPCCipher decrypt failed.\n", static_cast<void*>(this));
        setParamError(reply, RPC_ERROR_PARSE);
        std::free(buffer);
        return -1;
    }
    Json::Value calls;
    if (buffer != nullptr)
        Utils::jsonParse(buffer, buffer + strnlen(buffer, size), calls);
    request["params"] = calls;
    RPC_TRACE_INFO(rpcTraceRequest, "this: %p, End MultiSec request decrypt. request after decrypt:%s\n",
                   static_cast<void*>(this), jsonLogText(request).c_str());
    std::free(buffer);
    return 0;
}

int CRPCSession::encryptMultiSec(Json::Value& request, Json::Value& reply, const std::string& salt,
                                 const std::string& cipher)
{
    Component::TComPtr<RPCServer::IRPCCipher> component = cipherComponent();
    if (!component) {
        RPC_WARN("this:%p,getComponentInstance<RPCServer::IRPCCipher> Local faild!\n", static_cast<void*>(this));
        setParamError(reply, RPC_ERROR_METHOD_NOT_FOUND);
        return -1;
    }
    if (!reply.isObject() || !request.isMember("params")) {
        setParamError(reply, RPC_ERROR_PARSE);
        return 0;
    }
    RPC_TRACE_INFO(rpcTraceRequest, "this: %p, Start MultiSec response encrypt. response before encrypt :%s\n",
                   static_cast<void*>(this), jsonLogText(reply).c_str());
    const JsonFastText text(reply["params"]);
    unsigned size = static_cast<unsigned>(cipherBufferSize(text.length()));
    char* buffer = static_cast<char*>(std::calloc(size, 1));
    if (buffer == nullptr) {
        RPC_WARN("this:%p,malloc multiSec buf failed.\n", static_cast<void*>(this));
        setParamError(reply, RPC_ERROR_INTERNAL);
        return -1;
    }
    if (!component->encrypt(text.c_str(), static_cast<unsigned>(text.length()), salt, cipher, &buffer, &size)) {
        RPC_WARN("this:%p,RPCServer::IRPCCipher encrypt failed.\n", static_cast<void*>(this));
        reply["params"] = Json::Value();
        setParamError(reply, RPC_ERROR_INTERNAL);
        std::free(buffer);
        return -1;
    }
    Json::Value content(Json::objectValue);
    content["content"] = buffer != nullptr ? std::string(buffer, strnlen(buffer, size)) : std::string();
    reply["params"] = content;
    RPC_TRACE_INFO(rpcTraceRequest, "this: %p, End MultiSec response encrypt. response after encrypt :%s\n",
                   static_cast<void*>(this), jsonLogText(reply).c_str());
    std::free(buffer);
    return 0;
}

} // namespace RPCFramework
} // namespace Zolva
