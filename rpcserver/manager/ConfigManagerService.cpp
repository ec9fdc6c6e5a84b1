#include "rpcserver/manager/ConfigManagerService.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <json/value.h>

#include "app/local/ConfigSecrets.h"
#include "rpcserver/helper/RemoteTarget.h"
#include "rpcserver/manager/ConfigNames.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

using RPCServer::getParam;
using RPCServer::Select;

namespace {

typedef CConfigManagerService S;

const S::Row kMethods[] = {
    {"configManager.factory.instance", Select::none, &S::stdFactoryInstance},
    {"configManager.destroy", Select::own, &S::stdDestroy},
    {"configManager.getConfig", Select::own, &S::getConfig},
    {"configManager.setConfig", Select::own, &S::setConfig},
    {"configManager.saveFile", Select::own, &S::saveFile},
    {"configManager.deleteConfig", Select::own, &S::deleteConfig},
    {"configManager.getDefault", Select::own, &S::getDefault},
    {"configManager.setDefault", Select::own, &S::setDefault},
    {"configManager.getMemberNames", Select::own, &S::getMemberNames},
    {"configManager.restore", Select::own, &S::restore},
    {"configManager.attach", Select::own, &S::attach},
    {"configManager.detach", Select::own, &S::detach},
    {"configManager.restoreExcept", Select::own, &S::restoreExcept},
    {"configManager.copyConfig", Select::own, &S::copyConfig},
    {"configManager.getConfigEx", Select::own, &S::getConfigEx},
    {"configManager.setConfigEx", Select::own, &S::setConfigEx},
    {"configManager.exportPackConfig", Select::own, &S::exportPackConfig},
    {"configManager.importPackConfig", Select::own, &S::importPackConfig},
    {"configManager.setChannelConfig", Select::own, &S::setChannelConfig},
    {"configManager.getVideoAnalyseConfig", Select::own, &S::getVideoAnalyseConfig},
    {"configManager.setVideoAnalyseConfig", Select::own, &S::setVideoAnalyseConfig},
    {"configManager.getFailureDetail", Select::own, &S::getFailureDetail},
    {"configManager.deleteFile", Select::own, &S::deleteFile},
    {"configManager.setTemporaryConfig", Select::own, &S::setTemporaryConfig},
    {"configManager.restoreTemporaryConfig", Select::own, &S::restoreTemporaryConfig},
    {"configManager.secGetDefault", Select::own, &S::getDefault, true},
    {"configManager.listMethod", Select::none, &S::stdListMethod},
};

bool isNonEmptyArray(const Json::Value& v)
{
    return v.isArray() && v.size() > 0;
}

// ".params.name", which must be given, in its form for ".params.channel".
bool channelName(const Json::Value& request, std::string& name)
{
    if (!RPCServer::requiredString(request, ".params.name", name))
        return false;
    makeChannelConfigName(name, getParam<int>(request, ".params.channel", -1));
    return true;
}

// The store refuses names of kMaxConfigNameLength characters or more; a
// channel suffix can push a name over, and other configuration managers
// are not trusted to check.
bool acceptableName(const std::string& name)
{
    return !name.empty() && name.size() < kMaxConfigNameLength;
}

// A table read answers in "params"."table", passwords masked: clients never
// see a stored secret.
template <class Read>
void replyTable(S::Call& c, const std::string& name, Read read)
{
    Json::Value& table = c.out("table");
    const bool ok = read(table);
    maskConfigSecrets(name.c_str(), table);
    c.result(ok);
}

// A write whose result flags are answered as "params"."options" whatever
// the store answered.
template <class Write>
void replyWritten(S::Call& c, Write write)
{
    int word = 0;
    c.result(write(word));
    writeConfigResultOptions(static_cast<uint32_t>(word), c.response);
}

// A change whose result flags are answered only when the store did it.
template <class Change>
void replyDone(S::Call& c, Change change)
{
    int word = 0;
    if (change(word)) {
        writeConfigResultOptions(static_cast<uint32_t>(word), c.response);
        c.result(true);
    }
}

// "restore" and "restoreExcept": a non-empty ".params.names" list.
void replyRestore(S::Call& c, bool (IConfigManager::*restore)(const Json::Value&, int&))
{
    const Json::Value names = getParam<Json::Value>(c.request, ".params.names", Json::Value());
    if (!isNonEmptyArray(names)) {
        RPCServer::invalidParam();
        return;
    }
    replyDone(c, [&](int& word) { return (c.object.get()->*restore)(names, word); });
}

// The request's options word, starting from `options`.
int optionsOf(const Json::Value& request, uint32_t options)
{
    parseConfigOptions(request, options);
    return static_cast<int>(options);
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

// A table that carries the mask where a password belongs keeps the
// password `read` gives: the client only ever saw the mask.
void restoreMaskedSecrets(const std::string& name, Json::Value& table, IConfigManager& config,
                          bool (IConfigManager::*read)(const char*, Json::Value&))
{
    if (!hasMaskedSecrets(name.c_str(), table))
        return;
    Json::Value stored;
    if (!(config.*read)(name.c_str(), stored))
        stored = Json::Value();
    restoreConfigSecrets(name.c_str(), table, stored);
}

Json::Value tableParam(const Json::Value& request)
{
    return getParam<Json::Value>(request, ".params.table", Json::Value());
}

// Writes `table` under `name`, its masked secrets taken from what `read`
// gives, and answers the store's result and flags.
void writeTable(S::Call& c, IConfigManager& config, const std::string& name, Json::Value& table, int options,
                bool (IConfigManager::*read)(const char*, Json::Value&),
                bool (IConfigManager::*write)(const char*, const Json::Value&, int&, int))
{
    restoreMaskedSecrets(name, table, config, read);
    replyWritten(c, [&](int& word) { return (config.*write)(name.c_str(), table, word, options); });
}

} // namespace

CConfigManagerService::CConfigManagerService() : TRpcService(kMethods) {}

uint32_t CConfigManagerService::objectId()
{
    return RPCServer::objectIdOf(bound());
}

CConfigManagerService::Ptr CConfigManagerService::selectConfigManager(const Json::Value& request, const Ptr& own,
                                                                      const std::string& name)
{
    Ptr config = own;
    std::string target;
    if (RPCServer::requestTarget(request, target))
        config = RPCServer::CRemoteTarget(*this, target).lookup<IConfigManager>();
    return acceptableName(name) ? config : Ptr();
}

CConfigManagerService::Ptr CConfigManagerService::selectTable(Call& c, std::string& name)
{
    if (!channelName(c.request, name))
        return Ptr();
    return selectConfigManager(c.request, c.object, name);
}

void CConfigManagerService::getConfig(Call& c)
{
    const bool onlyLocal = getParam<bool>(c.request, ".params.onlyLocal", false);
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    // A request with a "target" member, even an empty one, keeps the name
    // the client gave.
    if (!c.request.isObject() || !c.request.isMember("target"))
        makeChannelConfigName(name, getParam<int>(c.request, ".params.channel", -1));
    const Ptr config = selectConfigManager(c.request, c.object, name);
    if (!config)
        return;
    replyTable(c, name, [&](Json::Value& table) {
        return onlyLocal ? config->getConfigEx(name.c_str(), table) : config->getConfig(name.c_str(), table);
    });
}

void CConfigManagerService::setConfig(Call& c)
{
    Json::Value table = tableParam(c.request);
    const int options = optionsOf(c.request, 0);
    std::string name;
    if (!channelName(c.request, name))
        return;
    const Ptr config = selectConfigManager(c.request, c.object, name);
    if (config)
        writeTable(c, *config.get(), name, table, options, &IConfigManager::getConfig, &IConfigManager::setConfig);
    else
        writeConfigResultOptions(0, c.response);  // answered also when the call is skipped
}

void CConfigManagerService::saveFile(Call& c)
{
    c.result(c.object->saveFile());
}

void CConfigManagerService::deleteConfig(Call& c)
{
    const int options = optionsOf(c.request, configOptionDelaySave);
    std::string name;
    if (!channelName(c.request, name) || !acceptableName(name))
        return;
    replyDone(c, [&](int& word) { return c.object->deleteConfig(name.c_str(), word, options); });
}

void CConfigManagerService::getDefault(Call& c)
{
    std::string name;
    const Ptr config = selectTable(c, name);
    if (!config)
        return;
    replyTable(c, name, [&](Json::Value& table) { return config->getDefault(name.c_str(), table); });
}

void CConfigManagerService::setDefault(Call& c)
{
    Json::Value table = tableParam(c.request);
    std::string name;
    const Ptr config = selectTable(c, name);
    if (!config)
        return;
    restoreMaskedSecrets(name, table, *config.get(), &IConfigManager::getDefault);
    c.result(config->setDefault(name.c_str(), table));
}

void CConfigManagerService::getMemberNames(Call& c)
{
    // An empty name is passed on too.
    const std::string name = getParam<std::string>(c.request, ".params.name", "");
    Json::Value& names = c.out("names");
    c.result(c.object->getMemberNames(name.c_str(), names));
}

void CConfigManagerService::restore(Call& c)
{
    replyRestore(c, &IConfigManager::restore);
}

void CConfigManagerService::restoreExcept(Call& c)
{
    replyRestore(c, &IConfigManager::restoreExcept);
}

void CConfigManagerService::copyConfig(Call& c)
{
    const int channel = getParam<int>(c.request, ".params.channel", -1);
    const Json::Value names = getParam<Json::Value>(c.request, ".params.name", Json::Value());
    const Json::Value destinations = getParam<Json::Value>(c.request, ".params.destinations", Json::Value());
    if (channel < 0 || !isNonEmptyArray(names) || !isNonEmptyArray(destinations)) {
        RPCServer::invalidParam();
        return;
    }
    Json::Value failed;
    if (!c.object->copyConfig(channel, names, destinations, failed))
        return;
    // Channels the copy failed for answer "result" false.
    if (failed.isNull() || failed.empty())
        c.result(true);
    else
        c.response["params"]["channels"] = failed;
}

void CConfigManagerService::getConfigEx(Call& c)
{
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    replyTable(c, name, [&](Json::Value& table) { return c.object->getConfigEx(name.c_str(), table); });
}

void CConfigManagerService::setConfigEx(Call& c)
{
    Json::Value table = tableParam(c.request);
    const int options = optionsOf(c.request, 0);
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    writeTable(c, *c.object.get(), name, table, options, &IConfigManager::getConfigEx, &IConfigManager::setConfigEx);
}

void CConfigManagerService::exportPackConfig(Call& c)
{
    int64_t length = 0;
    if (!c.object->exportPackConfig(length, c.responseData))
        return;
    // The wire carries the low 32 bits, signed.
    c.response["params"]["length"] = static_cast<Json::Int>(static_cast<int32_t>(static_cast<uint32_t>(length)));
    c.result(true);
}

void CConfigManagerService::importPackConfig(Call& c)
{
    c.result(c.object->importPackConfig(lengthParam(c.request), c.requestData));
}

void CConfigManagerService::setChannelConfig(Call& c)
{
    const std::string name = getParam<std::string>(c.request, ".params.name", "");
    const Json::Value tables = tableParam(c.request);
    const Json::Value channels = getParam<Json::Value>(c.request, ".params.channels", Json::Value());
    const int options = optionsOf(c.request, configOptionDelaySave);
    if (name.empty() || !isNonEmptyArray(tables) || !isNonEmptyArray(channels)) {
        RPCServer::invalidParam();
        return;
    }
    replyWritten(c, [&](int& word) {
        return c.object->setChannelConfig(name.c_str(), tables, channels, word, options);
    });
}

void CConfigManagerService::getVideoAnalyseConfig(Call& c)
{
    const Json::Value params = getParam<Json::Value>(c.request, ".params.config", Json::Value());
    Json::Value& table = c.response["params"]["config"]["table"];
    table = Json::Value();
    const bool ok = c.object->getVideoAnalyseConfig(params, table);
    maskConfigSecrets("", table);
    c.result(ok);
}

void CConfigManagerService::setVideoAnalyseConfig(Call& c)
{
    const Json::Value params = getParam<Json::Value>(c.request, ".params.config", Json::Value());
    Json::Value& options = c.out("options");
    c.result(c.object->setVideoAnalyseConfig(params, options));
}

void CConfigManagerService::getFailureDetail(Call& c)
{
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    Json::Value& detail = c.out("detail");
    c.result(c.object->getFailureDetail(name.c_str(), detail));
}

void CConfigManagerService::deleteFile(Call& c)
{
    c.result(c.object->deleteFile());
}

void CConfigManagerService::setTemporaryConfig(Call& c)
{
    Json::Value table = tableParam(c.request);
    const int options = optionsOf(c.request, configOptionDelaySave);
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    writeTable(c, *c.object.get(), name, table, options, &IConfigManager::getConfig,
               &IConfigManager::setTemporaryConfig);
}

void CConfigManagerService::restoreTemporaryConfig(Call& c)
{
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    replyWritten(c, [&](int& word) { return c.object->restoreTemporaryConfig(name.c_str(), word); });
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
