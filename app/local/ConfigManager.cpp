#include "app/local/ConfigManager.h"

#include <cstring>

#include "app/local/ConfigFile.h"
#include "app/local/LocalLog.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Manager {

namespace {

const char kFileName[] = "config1";

} // namespace

CConfigManager::CConfigManager() : m_tables(Json::objectValue) {}

CConfigManager::~CConfigManager() = default;

void CConfigManager::destroy()
{
    delete this;
}

Infra::CVersion CConfigManager::getVersion()
{
    return Infra::CVersion("CConfigManager", 1, 0, 0, "", __DATE__);
}

bool CConfigManager::validName(const char* name)
{
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    return ::strnlen(name, maxNameLength + 1) <= maxNameLength;
}

std::string CConfigManager::filePath() const
{
    Infra::CRecursiveGuard guard(m_storeLock);
    return m_path;
}

bool CConfigManager::config(const Json::Value& params)
{
    const Json::Value& first = Utils::jsonMember(params, "FirstPath");
    if (!first.isString()) {
        return false;
    }
    // An empty folder is the working folder.
    const std::string dir = first.asString();
    std::string path = dir.empty() ? std::string(".") : dir;
    if (path.back() != '/') {
        path += '/';
    }
    path += kFileName;

    Infra::CRecursiveGuard guard(m_storeLock);
    m_params = params;
    m_path = path;

    ConfigFileLoad load = CConfigFile::load(path);
    switch (load.result) {
    case ConfigFileLoad::loaded:
        m_tables = std::move(load.tables);
        return true;
    case ConfigFileLoad::empty:
        return true;
    case ConfigFileLoad::openFailed:
        LOCAL_LOG(Infra::printLevelError, "CConfigManager config open file fail. fn:%s\n", path.c_str());
        return false;
    case ConfigFileLoad::unparsable:
        break;
    }
    // The damaged file has been moved aside; the start-up writes the
    // defaults into a new one.
    m_tables = Json::Value(Json::objectValue);
    if (load.keptAsidePath.empty()) {
        LOCAL_LOG(Infra::printLevelError,
                  "CConfigManager config file %s is damaged (%s) and could not be moved aside\n",
                  path.c_str(), load.error.c_str());
    } else {
        LOCAL_LOG(Infra::printLevelError, "CConfigManager config file %s is damaged (%s), kept as %s\n",
                  path.c_str(), load.error.c_str(), load.keptAsidePath.c_str());
    }
    return false;
}

bool CConfigManager::saveFile()
{
    Infra::CRecursiveGuard guard(m_storeLock);
    if (m_path.empty()) {
        LOCAL_LOG(Infra::printLevelError, "ConfigManager saveFile CFile open fail. fn:%s\n", m_path.c_str());
        return false;
    }
    const std::string text = Utils::jsonWriteCompact(m_tables);
    std::string error;
    if (!CConfigFile::save(m_path, text, &error)) {
        LOCAL_LOG(Infra::printLevelError, "ConfigManager saveFile CFile open fail. fn:%s (%s)\n",
                  m_path.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool CConfigManager::getConfig(const char* name, Json::Value& table)
{
    if (!validName(name)) {
        LOCAL_LOG(Infra::printLevelWarn, "ConfigManager getConfig invalid name\n");
        return false;
    }
    Infra::CRecursiveGuard guard(m_storeLock);
    table = Utils::jsonMember(m_tables, name);
    return true;
}

bool CConfigManager::setConfig(const char* name, const Json::Value& table, int& options, int /*flags*/)
{
    if (!validName(name)) {
        LOCAL_LOG(Infra::printLevelWarn, "ConfigManager setConfig invalid name\n");
        return false;
    }
    // Remote peers (DVRIP, JSON-RPC) are acknowledged without a change: only
    // the device itself rewrites its tables.
    if (options != localCaller) {
        return true;
    }
    {
        Infra::CRecursiveGuard guard(m_storeLock);
        const Json::Value& old = Utils::jsonMember(m_tables, name);
        if (m_tables.isMember(name) && old == table) {
            return false;
        }
        m_tables[name] = table;
        if (!saveFile()) {
            return false;
        }
    }
    if (Observers* observers = findObservers(name, false)) {
        (*observers)(table, options);
    }
    return true;
}

CConfigManager::Observers* CConfigManager::findObservers(const std::string& name, bool create)
{
    Infra::CGuard guard(m_observerLock);
    auto it = m_observers.find(name);
    if (it != m_observers.end()) {
        return it->second.get();
    }
    if (!create) {
        return nullptr;
    }
    auto made = std::make_unique<Observers>(observerCapacity);
    Observers* observers = made.get();
    m_observers.emplace(name, std::move(made));
    return observers;
}

bool CConfigManager::attachProc(const char* name, Proc proc)
{
    if (name == nullptr) {
        return false;
    }
    return findObservers(name, true)->attach(proc, 0) >= 0;
}

bool CConfigManager::detachProc(const char* name, Proc proc, bool wait)
{
    if (name == nullptr) {
        return true;
    }
    Observers* observers = findObservers(name, false);
    if (observers == nullptr) {
        return true;
    }
    return observers->detach(proc, wait) >= 0;
}

bool CConfigManager::getMemberNames(const char*, Json::Value&)
{
    return true;
}

} // namespace Manager
} // namespace Zolva
