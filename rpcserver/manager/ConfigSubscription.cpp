// "configManager.attach" / "configManager.detach" and the delivery of
// table changes to the subscribers of this session.
#include <optional>

#include <json/value.h>

#include "app/local/ConfigSecrets.h"
#include "rpcserver/manager/ConfigManagerService.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

using RPCServer::getParam;

CConfigManagerService::~CConfigManagerService()
{
    // Changes that come from now on are dropped and those running are
    // waited for; a configuration manager that keeps a procedure after all
    // reaches the closed gate, not us. The name list then detaches every
    // name whatever its count; nothing is sent to the subscribers.
    gate().close();
}

bool CConfigManagerService::detachName(const Ptr& config, const std::string& name,
                                       const IConfigManager::ChangeProc& proc)
{
    return config->detach(name.c_str(), proc, 1);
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
    const Ptr& config = c.object;
    const std::optional<uint32_t> sid = m_names.attach(
        name, config, [&](const IConfigManager::ChangeProc& change) { return config->attach(name.c_str(), change); },
        // No session to deliver to: undone rather than kept dead.
        [&] { return newSid(); });
    if (!sid)
        return;
    m_subscribers.bind(static_cast<int32_t>(*sid), proc, id);
    c.result(true);
    c.response["params"]["SID"] = static_cast<Json::UInt>(*sid);
}

void CConfigManagerService::detach(Call& c)
{
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    const unsigned int proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    const std::optional<uint32_t> sid = m_names.detach(name);
    if (!sid)
        return;
    m_subscribers.unbind(static_cast<int32_t>(*sid), proc);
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

    const std::optional<uint32_t> sid = m_names.sidOf(key);
    if (!sid)
        return;
    Json::Value targets;
    m_subscribers.collect(static_cast<int32_t>(*sid), targets);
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
