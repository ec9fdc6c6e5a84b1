// "configManager.attach" / "configManager.detach" and the delivery of
// table changes to the subscribers of this session.
#include <json/value.h>

#include "app/local/ConfigSecrets.h"
#include "infra/component/subscribe/ScInfo.h"
#include "rpcserver/manager/ConfigManagerService.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

using RPCServer::getParam;

CConfigManagerService::~CConfigManagerService()
{
    // Changes that come from now on are dropped and those running are
    // waited for, so the name list is ours alone; a configuration manager
    // that keeps a procedure after all reaches the closed gate, not us.
    gate().close();
    // Every attached name is detached whatever its count; nothing is sent
    // to the subscribers. The session has ended: no handler runs any more.
    const Ptr config = bound();
    for (const SubProcPtr& entry : m_names)
        if (config && !entry->name.empty())
            detachName(config, entry->name);
    m_names.clear();
}

RPCServer::TGatedProc<IConfigManager::ChangeProc> CConfigManagerService::changeProc()
{
    return gated(&CConfigManagerService::onConfigChanged);
}

bool CConfigManagerService::attachName(const Ptr& config, const std::string& name)
{
    // The configuration manager holds the procedure, and with it the gate's
    // state, until it gives it back.
    return changeProc().lend(
        [&](const IConfigManager::ChangeProc& proc) { return config->attach(name.c_str(), proc); });
}

bool CConfigManagerService::detachName(const Ptr& config, const std::string& name)
{
    // A configuration manager that keeps the procedure is reported and keeps
    // the gate's state: a late change meets a closed gate, not freed memory.
    return changeProc().takeBack(
        [&](const IConfigManager::ChangeProc& proc) { return config->detach(name.c_str(), proc, 1); },
        "configManager");
}

int32_t CConfigManagerService::attachConfigName(const Ptr& config, const std::string& name)
{
    // One attach or detach of a name at a time, so that two subscriptions
    // racing for a new name attach it once; the name list itself is free
    // for the change procedure while the configuration manager is called.
    Infra::CGuard serial(m_attachLock);
    {
        Infra::CGuard guard(m_nameLock);
        for (const SubProcPtr& entry : m_names) {
            if (entry->name == name) {
                entry->addRef();
                return entry->sid;
            }
        }
    }
    if (!attachName(config, name))
        return -1;
    const int32_t sid = AllocSID();
    if (sid <= 0) {
        // No session to deliver to: undo rather than keep a dead entry.
        detachName(config, name);
        return -1;
    }
    SubProcPtr entry(new sub_proc(name));
    entry->sid = sid;
    Infra::CGuard guard(m_nameLock);
    m_names.push_back(entry);
    return sid;
}

int32_t CConfigManagerService::detachConfigName(const Ptr& config, const std::string& name)
{
    Infra::CGuard serial(m_attachLock);
    int32_t sid = -1;
    {
        Infra::CGuard guard(m_nameLock);
        SubProcPtr found;
        for (const SubProcPtr& entry : m_names) {
            if (entry->name == name) {
                found = entry;
                break;
            }
        }
        if (!found)
            return -1;
        sid = found->sid;
        if (found->count() >= 2) {
            found->release();
            return sid;
        }
    }
    if (!detachName(config, name))
        return -1;
    Infra::CGuard guard(m_nameLock);
    for (auto it = m_names.begin(); it != m_names.end(); ++it) {
        if ((*it)->name == name && (*it)->sid == sid) {
            m_names.erase(it);
            break;
        }
    }
    return sid;
}

void CConfigManagerService::attach(Call& c)
{
    const std::string name = getParam<std::string>(c.request, ".params.name", "");
    const unsigned int proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    const int id = getParam<int>(c.request, ".id", 0);
    if (name.empty() || id == 0) {
        RPCServer::invalidParam();
        return;
    }
    Memory::TSharedPtr<Subscribe::sc_info_impl> subscribers;
    {
        Infra::CGuard guard(m_nameLock);
        if (!m_subscribers)
            m_subscribers.reset(new Subscribe::sc_info_impl);
        subscribers = m_subscribers;
    }
    const int32_t sid = attachConfigName(c.object, name);
    if (sid == -1)
        return;
    subscribers->bind(sid, proc, id);
    c.result(true);
    c.response["params"]["SID"] = static_cast<Json::UInt>(sid);
}

void CConfigManagerService::detach(Call& c)
{
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    const unsigned int proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    const int32_t sid = detachConfigName(c.object, name);
    if (sid == -1)
        return;
    Memory::TSharedPtr<Subscribe::sc_info_impl> subscribers;
    {
        Infra::CGuard guard(m_nameLock);
        subscribers = m_subscribers;
    }
    if (subscribers)
        subscribers->unbind(sid, proc);
    c.result(true);
}

void CConfigManagerService::onConfigChanged(const char* name, const Json::Value& table, int)
{
    if (name == nullptr)
        return;
    std::string key = name;
    const size_t bracket = key.find('[');
    if (bracket != std::string::npos)
        key.erase(bracket);

    int32_t sid = -1;
    Memory::TSharedPtr<Subscribe::sc_info_impl> subscribers;
    {
        Infra::CGuard guard(m_nameLock);
        for (const SubProcPtr& entry : m_names) {
            if (entry->name == key) {
                sid = entry->sid;
                break;
            }
        }
        subscribers = m_subscribers;
    }
    if (sid == -1)
        return;
    Json::Value targets;
    if (subscribers)
        subscribers->collect(sid, targets);
    if (!targets.isArray())
        return;

    Json::Value masked = table;
    maskConfigSecrets(name, masked);
    for (Json::Value& target : targets) {
        target["method"] = "client.notifyConfigChange";
        target["params"]["table"] = masked;
        target["params"]["name"] = name;
        Notify(target, nullptr, 1);
    }
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
