// CConfigManagerService: the JSON-RPC service "configManager" of the group
// "manager". One object per session that uses it; it serves the session the
// device's configuration store (IConfigManager) and delivers the changes of
// the tables the session subscribed to as "client.notifyConfigChange".
//
// Handlers run on the session's RPC worker threads, several at a time;
// change notifications arrive on the configuration manager's threads,
// through the service's gate, which the destructor closes before it
// detaches. The subscription lists have locks of their own, none of which
// is held while the configuration manager is called.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "app/local/IConfigManager.h"
#include "infra/component/subscribe/ScCount.h"
#include "infra/infra3/Mutex.h"
#include "infra/memory/SharedPtr.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Subscribe {
class sc_info_impl;
}

namespace Manager {
namespace ManagerSvr {

class CConfigManagerService
    : public RPCServer::TRpcService<CConfigManagerService, IConfigManager, RPCServer::Binding::session> {
public:
    CConfigManagerService();
    // Detaches every name still attached.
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
    // One configuration name attached to the configuration manager; the
    // count is the number of this session's subscriptions that use it.
    struct sub_proc : public Subscribe::sc_count_base {
        explicit sub_proc(const std::string& n) : name(n) {}
        std::string name;
        int32_t sid = -1;
    };
    typedef Memory::TSharedPtr<sub_proc> SubProcPtr;

    // The request's "target" device's configuration manager, else `own`;
    // empty as well when `name` is too long for a store.
    Ptr selectConfigManager(const Json::Value& request, const Ptr& own, const std::string& name);
    // ".params.name" in its channel form, and the configuration manager the
    // request selects for it; empty without a name (0x10070003) or when the
    // call is to be skipped.
    Ptr selectTable(Call& c, std::string& name);
    // onConfigChanged through the service's gate.
    RPCServer::TGatedProc<IConfigManager::ChangeProc> changeProc();
    // The configuration manager's attach and detach of a name: the
    // procedure is lent while the configuration manager keeps it.
    bool attachName(const Ptr& config, const std::string& name);
    bool detachName(const Ptr& config, const std::string& name);

    int32_t attachConfigName(const Ptr& config, const std::string& name);
    int32_t detachConfigName(const Ptr& config, const std::string& name);

    Infra::CMutex m_nameLock;                              // the name list and m_subscribers
    Memory::TSharedPtr<Subscribe::sc_info_impl> m_subscribers;
    std::list<SubProcPtr> m_names;
    Infra::CMutex m_attachLock;                            // one attach or detach of a name at a time
};

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
