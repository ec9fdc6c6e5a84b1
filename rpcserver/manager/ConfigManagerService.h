// CConfigManagerService: the JSON-RPC service "configManager" of the group
// "manager". One object per session that uses it; it serves the session the
// device's configuration store (IConfigManager) and delivers the changes of
// the tables the session subscribed to as "client.notifyConfigChange".
//
// Handlers run on the session's RPC worker threads, several at a time;
// change notifications arrive on the configuration manager's threads,
// through the service's gate, which the destructor closes before the names
// are detached. The name list and the subscriber records have locks of
// their own; of those, only the name list's serial lock, which keeps one
// attach or detach at a time, is held while the configuration manager is
// called.
#pragma once

#include <cstdint>
#include <string>

#include "app/local/IConfigManager.h"
#include "infra/component/subscribe/ScInfo.h"
#include "rpcserver/helper/GatedAttachments.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

class CConfigManagerService
    : public RPCServer::TRpcService<CConfigManagerService, IConfigManager, RPCServer::Binding::session> {
public:
    CConfigManagerService();
    // Detaches every name still attached, whatever its count.
    ~CConfigManagerService() override;

    void getConfig(Call& c);
    void setConfig(Call& c);
    void saveFile(Call& c);
    void deleteConfig(Call& c);
    void getDefault(Call& c);
    void setDefault(Call& c);
    void getMemberNames(Call& c);
    void restore(Call& c);
    void attach(Call& c);
    void detach(Call& c);
    void restoreExcept(Call& c);
    void copyConfig(Call& c);
    void getConfigEx(Call& c);
    void setConfigEx(Call& c);
    void exportPackConfig(Call& c);
    void importPackConfig(Call& c);
    void setChannelConfig(Call& c);
    void getVideoAnalyseConfig(Call& c);
    void setVideoAnalyseConfig(Call& c);
    void getFailureDetail(Call& c);
    void deleteFile(Call& c);
    void setTemporaryConfig(Call& c);
    void restoreTemporaryConfig(Call& c);

    // The change procedure attached to the configuration manager.
    void onConfigChanged(const char* name, const Json::Value& table, int unused);

    // The object id the session's clients see; 0 without a component.
    uint32_t objectId();

private:
    // The configuration names attached to the configuration manager, one
    // entry per name: its count is the number of this session's
    // subscriptions that use it, its SID the session's.
    typedef RPCServer::TGatedAttachments<IConfigManager::ChangeProc, Ptr, std::string> Names;

    // The request's "target" device's configuration manager, else `own`;
    // empty as well when `name` is too long for a store.
    Ptr selectConfigManager(const Json::Value& request, const Ptr& own, const std::string& name);
    // ".params.name" in its channel form, and the configuration manager the
    // request selects for it; empty without a name (0x10070003) or when the
    // call is to be skipped.
    Ptr selectTable(Call& c, std::string& name);
    static bool detachName(const Ptr& config, const std::string& name, const IConfigManager::ChangeProc& proc);

    Names m_names{gated(&CConfigManagerService::onConfigChanged), &CConfigManagerService::detachName,
                  "configManager"};
    Subscribe::sc_info_impl m_subscribers;
};

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
