#include "rpcserver/manager/ConfigManagerService.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <json/value.h>

#include "app/local/ConfigSecrets.h"
#include "infra/component/Component.h"
#include "infra/infra3/Error.h"
#include "rpcframework/common/RPCEncrypt.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcserver/helper/RemoteTarget.h"
#include "rpcserver/helper/RequestHelper.h"
#include "rpcserver/helper/ServiceConventions.h"
#include "rpcserver/helper/ServiceRegistry.h"
#include "rpcserver/manager/ConfigNames.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

using RPCFramework::CALL_REPLY;
using RPCServer::getParam;

namespace {

const CConfigManagerService::MethodEntry kMethods[] = {
    {"configManager.factory.instance", &CConfigManagerService::factoryInstance},
    {"configManager.destroy", &CConfigManagerService::destroy},
    {"configManager.getConfig", &CConfigManagerService::getConfig},
    {"configManager.setConfig", &CConfigManagerService::setConfig},
    {"configManager.saveFile", &CConfigManagerService::saveFile},
    {"configManager.deleteConfig", &CConfigManagerService::deleteConfig},
    {"configManager.getDefault", &CConfigManagerService::getDefault},
    {"configManager.setDefault", &CConfigManagerService::setDefault},
    {"configManager.getMemberNames", &CConfigManagerService::getMemberNames},
    {"configManager.restore", &CConfigManagerService::restore},
    {"configManager.attach", &CConfigManagerService::attach},
    {"configManager.detach", &CConfigManagerService::detach},
    {"configManager.restoreExcept", &CConfigManagerService::restoreExcept},
    {"configManager.copyConfig", &CConfigManagerService::copyConfig},
    {"configManager.getConfigEx", &CConfigManagerService::getConfigEx},
    {"configManager.setConfigEx", &CConfigManagerService::setConfigEx},
    {"configManager.exportPackConfig", &CConfigManagerService::exportPackConfig},
    {"configManager.importPackConfig", &CConfigManagerService::importPackConfig},
    {"configManager.setChannelConfig", &CConfigManagerService::setChannelConfig},
    {"configManager.getVideoAnalyseConfig", &CConfigManagerService::getVideoAnalyseConfig},
    {"configManager.setVideoAnalyseConfig", &CConfigManagerService::setVideoAnalyseConfig},
    {"configManager.getFailureDetail", &CConfigManagerService::getFailureDetail},
    {"configManager.deleteFile", &CConfigManagerService::deleteFile},
    {"configManager.setTemporaryConfig", &CConfigManagerService::setTemporaryConfig},
    {"configManager.restoreTemporaryConfig", &CConfigManagerService::restoreTemporaryConfig},
    {"configManager.secGetDefault", &CConfigManagerService::secGetDefault},
    {"configManager.listMethod", &CConfigManagerService::listMethod},
};

void invalidParam()
{
    Infra::setLastError(RPCFramework::RPC_ERROR_INVALID_PARAM);
}

bool isNonEmptyArray(const Json::Value& v)
{
    return v.isArray() && v.size() > 0;
}

// ".params.name"; without one the call has an invalid parameter.
bool readName(const Json::Value& request, std::string& name)
{
    name = getParam<std::string>(request, ".params.name", "");
    if (!name.empty())
        return true;
    invalidParam();
    return false;
}

// A table read answers in "params"."table", passwords masked: clients never
// see a stored secret.
template <class Read>
void replyTable(const std::string& name, Json::Value& response, Read read)
{
    Json::Value& table = response["params"]["table"];
    table = Json::Value();
    const bool ok = read(table);
    maskConfigSecrets(name.c_str(), table);
    response["result"] = ok;
}

// "restore" and "restoreExcept": a non-empty ".params.names" list; the
// result flags are answered only when the store did it.
template <class Restore>
void replyRestore(const Json::Value& request, Json::Value& response, Restore restore)
{
    const Json::Value names = getParam<Json::Value>(request, ".params.names", Json::Value());
    if (!isNonEmptyArray(names)) {
        invalidParam();
        return;
    }
    int word = 0;
    if (restore(names, word)) {
        writeConfigResultOptions(static_cast<uint32_t>(word), response);
        response["result"] = true;
    }
}

// The store refuses names of kMaxConfigNameLength characters or more; a
// channel suffix can push a name over, and other configuration managers
// are not trusted to check.
bool acceptableName(const std::string& name)
{
    return !name.empty() && name.size() < kMaxConfigNameLength;
}

// ".params.length" as a signed 64-bit count, truncated toward zero; values
// beyond the range (or not numbers at all) saturate instead of being
// undefined.
int64_t lengthParam(const Json::Value& request)
{
    const double d = getParam<double>(request, ".params.length", 0.0);
    if (std::isnan(d))
        return 0;
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

// A table that carries the mask where a password belongs keeps the stored
// password: the client only ever saw the mask.
template <class Getter>
void restoreMaskedSecrets(const std::string& name, Json::Value& table, Getter getter)
{
    if (!hasMaskedSecrets(name.c_str(), table))
        return;
    Json::Value stored;
    if (!getter(stored))
        stored = Json::Value();
    restoreConfigSecrets(name.c_str(), table, stored);
}

} // namespace

CConfigManagerService::CConfigManagerService() {}

void CConfigManagerService::registerService()
{
    RPCServer::CServiceRegistry::instance()->insert<CConfigManagerService>("manager", "configManager");
}

const CConfigManagerService::MethodEntry* CConfigManagerService::methods(size_t& count)
{
    count = sizeof(kMethods) / sizeof(kMethods[0]);
    return kMethods;
}

int CConfigManagerService::Init(const Json::Value&)
{
    setConfigManager(lookupConfigManager());
    for (const MethodEntry& m : kMethods)
        AddMethod(m.name, m.handler);
    return 0;
}

CConfigManagerService::ConfigPtr CConfigManagerService::lookupConfigManager()
{
    return RPCServer::lookupSessionComponent<IConfigManager>(*this);
}

CConfigManagerService::ConfigPtr CConfigManagerService::configManager()
{
    Infra::CGuard guard(m_configLock);
    return m_config;
}

void CConfigManagerService::setConfigManager(const ConfigPtr& p)
{
    ConfigPtr old;  // released after the lock is left
    Infra::CGuard guard(m_configLock);
    old = m_config;
    m_config = p;
}

uint32_t CConfigManagerService::objectId()
{
    ConfigPtr config = configManager();
    return config ? Component::getObjectId(config.get()) : 0;
}

CConfigManagerService::ConfigPtr CConfigManagerService::checkObject(const Json::Value& request,
                                                                   Json::Value& response)
{
    response["result"] = false;
    ConfigPtr config = configManager();
    if (!config || !RPCServer::checkRequestObject(request, Component::getObjectId(config.get()))) {
        Infra::setLastError(RPCFramework::RPC_ERROR_INVALID_REQUEST);
        return ConfigPtr();
    }
    return config;
}

CConfigManagerService::ConfigPtr CConfigManagerService::selectConfigManager(const Json::Value& request,
                                                                            const ConfigPtr& own)
{
    std::string target;
    if (RPCServer::requestTarget(request, target))
        return RPCServer::CRemoteTarget(*this, target).lookup<IConfigManager>();
    return own;
}

int CConfigManagerService::factoryInstance(const Json::Value&, const Memory::CPacket&, Json::Value& response,
                                           Memory::CPacket&)
{
    response["result"] = 0u;
    ConfigPtr config = lookupConfigManager();
    setConfigManager(config);
    if (config)
        response["result"] = Component::getObjectId(config.get());
    return CALL_REPLY;
}

int CConfigManagerService::destroy(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                   Memory::CPacket&)
{
    if (!checkObject(request, response))
        return CALL_REPLY;
    response["result"] = true;
    return CALL_REPLY;
}

int CConfigManagerService::getConfig(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                     Memory::CPacket&)
{
    ConfigPtr own = checkObject(request, response);
    if (!own)
        return CALL_REPLY;
    const bool onlyLocal = getParam<bool>(request, ".params.onlyLocal", false);
    const int channel = getParam<int>(request, ".params.channel", -1);
    std::string name;
    if (!readName(request, name))
        return CALL_REPLY;
    if (!request.isObject() || !request.isMember("target"))
        makeChannelConfigName(name, channel);
    ConfigPtr config = selectConfigManager(request, own);
    if (!config || !acceptableName(name))
        return CALL_REPLY;
    replyTable(name, response, [&](Json::Value& table) {
        return onlyLocal ? config->getConfigEx(name.c_str(), table) : config->getConfig(name.c_str(), table);
    });
    return CALL_REPLY;
}

int CConfigManagerService::setConfig(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                     Memory::CPacket&)
{
    ConfigPtr own = checkObject(request, response);
    if (!own)
        return CALL_REPLY;
    Json::Value table = getParam<Json::Value>(request, ".params.table", Json::Value());
    const int channel = getParam<int>(request, ".params.channel", -1);
    uint32_t options = 0;
    parseConfigOptions(request, options);
    std::string name;
    if (!readName(request, name))
        return CALL_REPLY;
    makeChannelConfigName(name, channel);
    int word = 0;
    ConfigPtr config = selectConfigManager(request, own);
    if (config && acceptableName(name)) {
        restoreMaskedSecrets(name, table,
                             [&](Json::Value& stored) { return config->getConfig(name.c_str(), stored); });
        response["result"] = config->setConfig(name.c_str(), table, word, static_cast<int>(options));
    }
    writeConfigResultOptions(static_cast<uint32_t>(word), response);
    return CALL_REPLY;
}

int CConfigManagerService::saveFile(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                    Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    response["result"] = config->saveFile();
    return CALL_REPLY;
}

int CConfigManagerService::deleteConfig(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                        Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    const int channel = getParam<int>(request, ".params.channel", -1);
    uint32_t options = configOptionDelaySave;
    parseConfigOptions(request, options);
    std::string name;
    if (!readName(request, name))
        return CALL_REPLY;
    makeChannelConfigName(name, channel);
    if (!acceptableName(name))
        return CALL_REPLY;
    int word = 0;
    if (config->deleteConfig(name.c_str(), word, static_cast<int>(options))) {
        writeConfigResultOptions(static_cast<uint32_t>(word), response);
        response["result"] = true;
    }
    return CALL_REPLY;
}

int CConfigManagerService::getDefault(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                      Memory::CPacket&)
{
    ConfigPtr own = checkObject(request, response);
    if (!own)
        return CALL_REPLY;
    const int channel = getParam<int>(request, ".params.channel", -1);
    std::string name;
    if (!readName(request, name))
        return CALL_REPLY;
    makeChannelConfigName(name, channel);
    ConfigPtr config = selectConfigManager(request, own);
    if (!config || !acceptableName(name))
        return CALL_REPLY;
    replyTable(name, response, [&](Json::Value& table) { return config->getDefault(name.c_str(), table); });
    return CALL_REPLY;
}

int CConfigManagerService::setDefault(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                      Memory::CPacket&)
{
    ConfigPtr own = checkObject(request, response);
    if (!own)
        return CALL_REPLY;
    Json::Value table = getParam<Json::Value>(request, ".params.table", Json::Value());
    const int channel = getParam<int>(request, ".params.channel", -1);
    std::string name;
    if (!readName(request, name))
        return CALL_REPLY;
    makeChannelConfigName(name, channel);
    ConfigPtr config = selectConfigManager(request, own);
    if (!config || !acceptableName(name))
        return CALL_REPLY;
    restoreMaskedSecrets(name, table, [&](Json::Value& stored) { return config->getDefault(name.c_str(), stored); });
    response["result"] = config->setDefault(name.c_str(), table);
    return CALL_REPLY;
}

int CConfigManagerService::getMemberNames(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                          Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    const std::string name = getParam<std::string>(request, ".params.name", "");
    Json::Value& names = response["params"]["names"];
    names = Json::Value();
    response["result"] = config->getMemberNames(name.c_str(), names);
    return CALL_REPLY;
}

int CConfigManagerService::restore(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                   Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    replyRestore(request, response,
                 [&](const Json::Value& names, int& word) { return config->restore(names, word); });
    return CALL_REPLY;
}

int CConfigManagerService::restoreExcept(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                         Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    replyRestore(request, response,
                 [&](const Json::Value& names, int& word) { return config->restoreExcept(names, word); });
    return CALL_REPLY;
}

int CConfigManagerService::copyConfig(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                      Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    const int channel = getParam<int>(request, ".params.channel", -1);
    const Json::Value names = getParam<Json::Value>(request, ".params.name", Json::Value());
    const Json::Value destinations = getParam<Json::Value>(request, ".params.destinations", Json::Value());
    if (channel < 0 || !isNonEmptyArray(names) || !isNonEmptyArray(destinations)) {
        invalidParam();
        return CALL_REPLY;
    }
    Json::Value failed;
    if (!config->copyConfig(channel, names, destinations, failed))
        return CALL_REPLY;
    if (failed.isNull() || failed.empty())
        response["result"] = true;
    else
        response["params"]["channels"] = failed;
    return CALL_REPLY;
}

int CConfigManagerService::getConfigEx(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                       Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    std::string name;
    if (!readName(request, name))
        return CALL_REPLY;
    replyTable(name, response, [&](Json::Value& table) { return config->getConfigEx(name.c_str(), table); });
    return CALL_REPLY;
}

int CConfigManagerService::setConfigEx(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                       Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    Json::Value table = getParam<Json::Value>(request, ".params.table", Json::Value());
    uint32_t options = 0;
    parseConfigOptions(request, options);
    std::string name;
    if (!readName(request, name))
        return CALL_REPLY;
    restoreMaskedSecrets(name, table, [&](Json::Value& stored) { return config->getConfigEx(name.c_str(), stored); });
    int word = 0;
    response["result"] = config->setConfigEx(name.c_str(), table, word, static_cast<int>(options));
    writeConfigResultOptions(static_cast<uint32_t>(word), response);
    return CALL_REPLY;
}

int CConfigManagerService::exportPackConfig(const Json::Value& request, const Memory::CPacket&,
                                            Json::Value& response, Memory::CPacket& responseExt)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    int64_t length = 0;
    if (config->exportPackConfig(length, responseExt)) {
        response["params"]["length"] = static_cast<Json::Int>(static_cast<int32_t>(static_cast<uint32_t>(length)));
        response["result"] = true;
    }
    return CALL_REPLY;
}

int CConfigManagerService::importPackConfig(const Json::Value& request, const Memory::CPacket& requestExt,
                                            Json::Value& response, Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    response["result"] = config->importPackConfig(lengthParam(request), requestExt);
    return CALL_REPLY;
}

int CConfigManagerService::setChannelConfig(const Json::Value& request, const Memory::CPacket&,
                                            Json::Value& response, Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    const std::string name = getParam<std::string>(request, ".params.name", "");
    const Json::Value tables = getParam<Json::Value>(request, ".params.table", Json::Value());
    const Json::Value channels = getParam<Json::Value>(request, ".params.channels", Json::Value());
    uint32_t options = configOptionDelaySave;
    parseConfigOptions(request, options);
    if (name.empty() || !isNonEmptyArray(tables) || !isNonEmptyArray(channels)) {
        invalidParam();
        return CALL_REPLY;
    }
    int word = 0;
    response["result"] = config->setChannelConfig(name.c_str(), tables, channels, word, static_cast<int>(options));
    writeConfigResultOptions(static_cast<uint32_t>(word), response);
    return CALL_REPLY;
}

int CConfigManagerService::getVideoAnalyseConfig(const Json::Value& request, const Memory::CPacket&,
                                                 Json::Value& response, Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    const Json::Value params = getParam<Json::Value>(request, ".params.config", Json::Value());
    Json::Value& table = response["params"]["config"]["table"];
    table = Json::Value();
    const bool ok = config->getVideoAnalyseConfig(params, table);
    maskConfigSecrets("", table);
    response["result"] = ok;
    return CALL_REPLY;
}

int CConfigManagerService::setVideoAnalyseConfig(const Json::Value& request, const Memory::CPacket&,
                                                 Json::Value& response, Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    const Json::Value params = getParam<Json::Value>(request, ".params.config", Json::Value());
    Json::Value& options = response["params"]["options"];
    options = Json::Value();
    response["result"] = config->setVideoAnalyseConfig(params, options);
    return CALL_REPLY;
}

int CConfigManagerService::getFailureDetail(const Json::Value& request, const Memory::CPacket&,
                                            Json::Value& response, Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    std::string name;
    if (!readName(request, name))
        return CALL_REPLY;
    Json::Value& detail = response["params"]["detail"];
    detail = Json::Value();
    response["result"] = config->getFailureDetail(name.c_str(), detail);
    return CALL_REPLY;
}

int CConfigManagerService::deleteFile(const Json::Value& request, const Memory::CPacket&, Json::Value& response,
                                      Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    response["result"] = config->deleteFile();
    return CALL_REPLY;
}

int CConfigManagerService::setTemporaryConfig(const Json::Value& request, const Memory::CPacket&,
                                              Json::Value& response, Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    Json::Value table = getParam<Json::Value>(request, ".params.table", Json::Value());
    uint32_t options = configOptionDelaySave;
    parseConfigOptions(request, options);
    std::string name;
    if (!readName(request, name))
        return CALL_REPLY;
    restoreMaskedSecrets(name, table, [&](Json::Value& stored) { return config->getConfig(name.c_str(), stored); });
    int word = 0;
    response["result"] = config->setTemporaryConfig(name.c_str(), table, word, static_cast<int>(options));
    writeConfigResultOptions(static_cast<uint32_t>(word), response);
    return CALL_REPLY;
}

int CConfigManagerService::restoreTemporaryConfig(const Json::Value& request, const Memory::CPacket&,
                                                  Json::Value& response, Memory::CPacket&)
{
    ConfigPtr config = checkObject(request, response);
    if (!config)
        return CALL_REPLY;
    std::string name;
    if (!readName(request, name))
        return CALL_REPLY;
    int word = 0;
    response["result"] = config->restoreTemporaryConfig(name.c_str(), word);
    writeConfigResultOptions(static_cast<uint32_t>(word), response);
    return CALL_REPLY;
}

int CConfigManagerService::secGetDefault(const Json::Value& request, const Memory::CPacket& requestExt,
                                         Json::Value& response, Memory::CPacket& responseExt)
{
    const RPCServer::CRPCEncrypt::SecureProc plain(&CConfigManagerService::getDefault, this);
    if (!RPCServer::CRPCEncrypt::instance()->secureCall(plain, request, requestExt, response, responseExt))
        Infra::setLastError(RPCFramework::RPC_ERROR_INTERNAL);
    return CALL_REPLY;
}

int CConfigManagerService::listMethod(const Json::Value&, const Memory::CPacket&, Json::Value& response,
                                      Memory::CPacket&)
{
    return RPCServer::answerListMethod(kMethods, sizeof(kMethods) / sizeof(kMethods[0]), response);
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
