#include "dvrip/src/autoreg/AutoRegisterManager.h"

#include <cstring>

#include "app/local/IConfigManager.h"
#include "dvrip/src/autoreg/AutoRegLinkHost.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/autoreg/IDNSManager.h"
#include "dvrip/src/core/TcpConnector.h"
#include "infra/component/Component.h"
#include "infra/infra3/Time.h"
#include "infra/utils/JsonRead.h"
#include "app/local/IConsole.h"

namespace Zolva {
namespace DVRIP {
namespace {

struct SubConnQueue {
    Infra::CMutex lock;
    CAutoRegisterManager::TakeRegSubConn take = nullptr;
    CAutoRegisterManager::AddRegSubConn add = nullptr;
};

// Kept for the whole process: the manager's thread reads it until the
// manager's own exit-time destructor has stopped the thread.
SubConnQueue& subConnQueue()
{
    static SubConnQueue* q = new SubConnQueue;
    return *q;
}

uint64_t monotonicMs()
{
    return Infra::CTime::getCurrentMilliSecond();
}

Component::TComPtr<Manager::IConfigManager> configManager()
{
    return Component::getLocalInstance<Manager::IConfigManager>();
}

// "RegisterServer" is usable: a boolean "Enable", a string "DeviceID" and
// servers whose first has a string "Address" and an integral "Port".
bool validTable(const Json::Value& table)
{
    const Json::Value& reg = Utils::jsonMember(table, "RegisterServer");
    const Json::Value& servers = Utils::jsonMember(reg, "Servers");
    const Json::Value& first = Utils::jsonIndex(servers, 0);
    return !table.isNull() && Utils::jsonMember(reg, "Enable").isBool() &&
           Utils::jsonMember(reg, "DeviceID").isString() && servers.isArray() &&
           Utils::jsonMember(first, "Address").isString() && Utils::jsonMember(first, "Port").isIntegral();
}

} // namespace

CAutoRegisterManager* CAutoRegisterManager::instance()
{
    // Objects the thread uses are made first, so they are destroyed after it.
    CDVRIPMagicBox::instance();
    static CAutoRegisterManager manager(netServiceLinkHost());
    return &manager;
}

CAutoRegisterManager::CAutoRegisterManager(IAutoRegLinkHost* host)
    : Infra::CThread("AutoRegisterManager", 64), m_host(host), m_clock(&monotonicMs), m_observing(false),
      m_changed(true)
{
    Component::TComPtr<Manager::IConfigManager> config = configManager();
    if (config) {
        Json::Value table;
        config->getConfig("DVRIP", table);
        {
            Infra::CGuard guard(m_configMutex);
            m_config = table;
        }
        m_observing =
            config->attachProc("DVRIP", Manager::IConfigManager::Proc(&CAutoRegisterManager::onDvripConfig, this));
    }
}

CAutoRegisterManager::~CAutoRegisterManager()
{
    if (!isThreadOver()) {
        destroyThread();
    }
    while (!isThreadOver()) {
        Infra::CThread::sleep(1);
    }
    if (m_observing) {
        Component::TComPtr<Manager::IConfigManager> config = configManager();
        if (config) {
            config->detachProc("DVRIP", Manager::IConfigManager::Proc(&CAutoRegisterManager::onDvripConfig, this),
                               true);
        }
    }
    Infra::CGuard guard(m_taskMutex);
    m_tasks.clear();
}

void CAutoRegisterManager::setRegSubConnQueue(TakeRegSubConn take, AddRegSubConn add)
{
    SubConnQueue& q = subConnQueue();
    Infra::CGuard guard(q.lock);
    q.take = take;
    q.add = add;
}

bool CAutoRegisterManager::start()
{
    DVRIP_WARN("%s:%d, start!\n", __FILE__, __LINE__);
    Component::TComPtr<Manager::IConsole> console = Component::getLocalInstance<Manager::IConsole>();
    if (console) {
        console->registerCommand(Manager::IConsole::CommandProc(&CAutoRegisterManager::showTaskStates, this),
                                 "autoreg", "Auto reg service.");
    }
    if (!createThread()) {
        DVRIP_WARN("%s:%d, create Thread is failed!\n", __FILE__, __LINE__);
        return false;
    }
    return true;
}

void CAutoRegisterManager::onDvripConfig(const Json::Value& table, int&)
{
    Infra::CGuard guard(m_configMutex);
    m_config = table;
    m_changed = true;
}

void CAutoRegisterManager::threadProc()
{
    while (looping()) {
        setTimeout(60000);
        poll();
        Infra::CThread::sleep(20);
    }
}

void CAutoRegisterManager::poll()
{
    DVRIP_WARN("%s:%d, pollInit!\n", __FILE__, __LINE__);
    pollInit();
    DVRIP_WARN("%s:%d, tryTotransfAddr!\n", __FILE__, __LINE__);
    tryTotransfAddr();
    DVRIP_WARN("%s:%d, adjustTime!\n", __FILE__, __LINE__);
    adjustTime();
    DVRIP_WARN("%s:%d, taskPoll!\n", __FILE__, __LINE__);
    taskPoll();
}

AutoRegContext CAutoRegisterManager::context()
{
    AutoRegContext c;
    c.host = m_host;
    c.clock = m_clock;
    c.channelCount = CDVRIPMagicBox::instance()->getChannelCount();
    SubConnQueue& q = subConnQueue();
    Infra::CGuard guard(q.lock);
    c.takeRegSubConn = q.take;
    c.addRegSubConn = q.add;
    return c;
}

void CAutoRegisterManager::pollInit()
{
    Json::Value copy;
    bool enable = false;
    {
        Infra::CGuard guard(m_configMutex);
        if (!m_changed || !validTable(m_config)) {
            return;
        }
        copy = m_config;
        m_changed = false;
        enable = Utils::jsonPathBool(copy, "RegisterServer.Enable");
        m_deviceId = Utils::jsonPathString(copy, "RegisterServer.DeviceID");
    }
    regTaskqueueAdjust(copy);
    if (!enable && m_host != nullptr) {
        Infra::CGuard guard(m_taskMutex);
        m_host->closeAutoRegConn(-1);
    }
}

AutoRegServer CAutoRegisterManager::buildServer(const Json::Value& table, size_t index, const AutoRegServer* base,
                                                bool& moved)
{
    AutoRegServer server;
    if (base != nullptr) {
        server = *base;
    }
    const Json::Value& entry = Utils::jsonIndex(Utils::jsonPath(table, "RegisterServer.Servers"),
                                                static_cast<int64_t>(index));
    const std::string address = Utils::jsonGetString(entry, "Address");
    const int32_t port = Utils::jsonGetInt(entry, "Port");
    bool enable = Utils::jsonPathBool(table, "RegisterServer.Enable");
    moved = false;
    if (address.empty() || port == 0) {
        enable = false;
    } else if (base == nullptr || address.substr(0, 63) != server.address || port != server.port) {
        moved = true;
        server.setAddress(address);
        server.port = port;
    }
    server.enable = enable ? 1 : 0;
    std::string id;
    {
        Infra::CGuard guard(m_configMutex);
        id = m_deviceId;
    }
    server.setDeviceId(id);
    return server;
}

void CAutoRegisterManager::regTaskqueueAdjust(const Json::Value& table)
{
    const Json::Value& servers = Utils::jsonPath(table, "RegisterServer.Servers");
    const size_t count = servers.isArray() ? servers.size() : 0;
    Infra::CGuard guard(m_taskMutex);
    for (size_t i = 0; i < count; ++i) {
        auto it = m_tasks.find(static_cast<int>(i));
        bool changed = false;
        if (it == m_tasks.end()) {
            std::unique_ptr<CAutoRegTask> task(new (std::nothrow) CAutoRegTask(static_cast<int>(i)));
            if (!task) {
                DVRIP_ERROR("%s:%d,condition \"ptr != NULL\" failed\n", __FILE__, __LINE__);
                continue;
            }
            task->setServer(buildServer(table, i, nullptr, changed));
            m_tasks[static_cast<int>(i)] = std::move(task);
            continue;
        }
        CAutoRegTask& task = *it->second;
        const AutoRegServer server = buildServer(table, i, &task.server(), changed);
        if (changed) {
            task.setBudget(CAutoRegTask::initialBudget);
        }
        task.setServer(server);
        task.setState(CAutoRegTask::configRestore);
    }
    for (auto& entry : m_tasks) {
        if (entry.first >= static_cast<int>(count)) {
            DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
            entry.second->setState(CAutoRegTask::deleteTask);
        }
    }
}

void CAutoRegisterManager::tryTotransfAddr()
{
    Infra::CGuard guard(m_taskMutex);
    for (auto& entry : m_tasks) {
        CAutoRegTask& task = *entry.second;
        if (task.hasResolvedAddress()) {
            continue;
        }
        AutoRegServer& server = task.mutableServer();
        if (server.address[0] == '\0') {
            continue;
        }
        if (!isIPv4Literal(server.address) && !isIPv6Literal(server.address)) {
            Component::TComPtr<NetProtocol::IDNSManager> dns = Component::getLocalInstance<NetProtocol::IDNSManager>();
            if (!dns) {
                DVRIP_ERROR("%s:%d,can't get IDNSManagerPtr!\n", __FILE__, __LINE__);
                continue;
            }
            std::string ip;
            if (!dns->getAddrInfo(server.address, 0, ip, 3000, 0, 1) &&
                !dns->getAddrInfo(server.address, 1, ip, 3000, 0, 1)) {
                DVRIP_WARN("%s:%d,getAddrInfo is failed!!\n", __FILE__, __LINE__);
                continue;
            }
            DVRIP_INFO("%s:%d,getAddrInfo domain:%s  --> ip:%s\n", __FILE__, __LINE__, server.address, ip.c_str());
            server.setAddress(ip);
        }
        TcpAddress address;
        if (address.set(server.address, static_cast<uint16_t>(server.port))) {
            server.family = static_cast<uint8_t>(address.family);
            task.setResolvedAddress(address);
        }
    }
}

void CAutoRegisterManager::adjustTime()
{
    const uint64_t now = m_clock();
    Infra::CGuard guard(m_taskMutex);
    for (auto& entry : m_tasks) {
        entry.second->adjustTime(now);
    }
}

void CAutoRegisterManager::taskPoll()
{
    const AutoRegContext c = context();
    Infra::CGuard guard(m_taskMutex);
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        if (!it->second->poll(c)) {
            it = m_tasks.erase(it);
        } else {
            ++it;
        }
    }
}

void CAutoRegisterManager::onConnClosed(int index)
{
    if (index < 0) {
        return;
    }
    Json::Value table;
    {
        Infra::CGuard guard(m_configMutex);
        table = m_config;
    }
    Infra::CGuard guard(m_taskMutex);
    auto it = m_tasks.find(index);
    if (it == m_tasks.end()) {
        return;
    }
    CAutoRegTask& task = *it->second;
    if (task.redirected()) {
        if (task.budget() > 0) {
            task.setBudget(task.budget() - 1);
        } else {
            task.setRedirect(false);
        }
    } else {
        const Json::Value& servers = Utils::jsonPath(table, "RegisterServer.Servers");
        if (!servers.isArray() || static_cast<Json::ArrayIndex>(index) >= servers.size()) {
            task.setState(CAutoRegTask::deleteTask);
            return;
        }
        bool changed = false;
        AutoRegServer server = buildServer(table, static_cast<size_t>(index), &task.server(), changed);
        const Json::Value& entry = servers[static_cast<Json::ArrayIndex>(index)];
        if (!Utils::jsonGetString(entry, "Address").empty() && Utils::jsonGetInt(entry, "Port") != 0) {
            task.setBudget(CAutoRegTask::initialBudget);
        }
        task.setServer(server);
    }
    task.setState(CAutoRegTask::registerMajor);
}

void CAutoRegisterManager::setSubLinkMode(int index, int mode)
{
    Infra::CGuard guard(m_taskMutex);
    auto it = m_tasks.find(index);
    if (it == m_tasks.end()) {
        return;
    }
    it->second->setRegMode(static_cast<uint8_t>(mode));
    it->second->setState(CAutoRegTask::registerMinor);
}

void CAutoRegisterManager::redirect(int index, const char* address, int port, int budget)
{
    if (port < 0 || port > 65535) {
        return;
    }
    Infra::CGuard guard(m_taskMutex);
    auto it = m_tasks.find(index);
    if (it == m_tasks.end()) {
        return;
    }
    CAutoRegTask& task = *it->second;
    AutoRegServer server = task.server();
    server.setAddress(address != nullptr ? address : "");
    server.port = port;
    task.setServer(server);
    task.setBudget(budget);
    task.setRedirect(true);
    task.setState(CAutoRegTask::configRestore);
}

int CAutoRegisterManager::showTaskStates(int, char**)
{
    Infra::CGuard guard(m_taskMutex);
    for (auto& entry : m_tasks) {
        DVRIP_INFO("\n");
        DVRIP_INFO("----------------------------\n");
        DVRIP_INFO("Task State:%s\n", CAutoRegTask::stateName(entry.second->state()));
        DVRIP_INFO("----------------------------\n");
    }
    return 0;
}

void CAutoRegisterManager::setTaskLoggedIn(int index, uint8_t)
{
    // The task has no use for the login's protocol flag: its minor links
    // follow its own sub-link mode.
    Infra::CGuard guard(m_taskMutex);
    auto it = m_tasks.find(index);
    if (it == m_tasks.end())
        return;
    it->second->setState(CAutoRegTask::registerMinor);
}

int CAutoRegisterManager::taskState(int index)
{
    Infra::CGuard guard(m_taskMutex);
    auto it = m_tasks.find(index);
    return it == m_tasks.end() ? 0 : it->second->state();
}

size_t CAutoRegisterManager::taskCount()
{
    Infra::CGuard guard(m_taskMutex);
    return m_tasks.size();
}

} // namespace DVRIP
} // namespace Zolva
