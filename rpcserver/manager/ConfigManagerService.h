// CConfigManagerService: the JSON-RPC service "configManager" of the group
// "manager". One object per session that uses it; it serves the session the
// device's configuration store (IConfigManager) and delivers the changes of
// the tables the session subscribed to as "client.notifyConfigChange".
//
// Handlers run on the session's RPC worker threads, several at a time;
// change notifications arrive on the configuration manager's threads. The
// held component and the subscription lists have locks of their own, none
// of which is held while the configuration manager is called.
#pragma once

#include <list>
#include <string>

#include "app/local/IConfigManager.h"
#include "infra/component/ComPtr.h"
#include "infra/component/subscribe/ScCount.h"
#include "infra/infra3/Mutex.h"
#include "infra/memory/SharedPtr.h"
#include "rpcframework/service/RPCServiceBase.h"

namespace Zolva {
namespace Subscribe {
class sc_info_impl;
}

namespace Manager {
namespace ManagerSvr {

class CConfigManagerService : public RPCFramework::CRPCServiceBase {
public:
    typedef int (CConfigManagerService::*Handler)(const Json::Value&, const Memory::CPacket&, Json::Value&,
                                                   Memory::CPacket&);
    struct MethodEntry {
        const char* name;
        Handler handler;
    };

    CConfigManagerService();
    ~CConfigManagerService() override;

    // Registers ("manager", "configManager") with the service registry.
    static void registerService();
    // The method table, in registration and "listMethod" order.
    static const MethodEntry* methods(size_t& count);

    int Init(const Json::Value& authority) override;

#define CONFIG_HANDLER(name) \
    int name(const Json::Value& request, const Memory::CPacket& requestExt, Json::Value& response, \
             Memory::CPacket& responseExt)
    CONFIG_HANDLER(factoryInstance);
    CONFIG_HANDLER(destroy);
    CONFIG_HANDLER(getConfig);
    CONFIG_HANDLER(setConfig);
    CONFIG_HANDLER(saveFile);
    CONFIG_HANDLER(deleteConfig);
    CONFIG_HANDLER(getDefault);
    CONFIG_HANDLER(setDefault);
    CONFIG_HANDLER(getMemberNames);
    CONFIG_HANDLER(restore);
    CONFIG_HANDLER(attach);
    CONFIG_HANDLER(detach);
    CONFIG_HANDLER(restoreExcept);
    CONFIG_HANDLER(copyConfig);
    CONFIG_HANDLER(getConfigEx);
    CONFIG_HANDLER(setConfigEx);
    CONFIG_HANDLER(exportPackConfig);
    CONFIG_HANDLER(importPackConfig);
    CONFIG_HANDLER(setChannelConfig);
    CONFIG_HANDLER(getVideoAnalyseConfig);
    CONFIG_HANDLER(setVideoAnalyseConfig);
    CONFIG_HANDLER(getFailureDetail);
    CONFIG_HANDLER(deleteFile);
    CONFIG_HANDLER(setTemporaryConfig);
    CONFIG_HANDLER(restoreTemporaryConfig);
    CONFIG_HANDLER(secGetDefault);
    CONFIG_HANDLER(listMethod);
#undef CONFIG_HANDLER

    // The change procedure attached to the configuration manager.
    void onConfigChanged(const char* name, const Json::Value& table, int unused);

    // The object id the session's clients see; 0 without a component.
    uint32_t objectId();

private:
    typedef Component::TComPtr<IConfigManager> ConfigPtr;

    // One configuration name attached to the configuration manager; the
    // count is the number of this session's subscriptions that use it.
    struct sub_proc : public Subscribe::sc_count_base {
        explicit sub_proc(const std::string& n) : name(n) {}
        std::string name;
        int32_t sid = -1;
    };
    typedef Memory::TSharedPtr<sub_proc> SubProcPtr;

    ConfigPtr lookupConfigManager();
    ConfigPtr configManager();
    void setConfigManager(const ConfigPtr& p);
    // The component for the request's object, or empty after setting
    // 0x10070001. The reply's result is false until a handler sets it.
    ConfigPtr checkObject(const Json::Value& request, Json::Value& response);
    // The request's "target" device's configuration manager, else our own.
    ConfigPtr selectConfigManager(const Json::Value& request, const ConfigPtr& own);
    IConfigManager::ChangeProc changeProc();

    int32_t attachConfigName(const ConfigPtr& config, const std::string& name);
    int32_t detachConfigName(const ConfigPtr& config, const std::string& name);

    Infra::CMutex m_nameLock;                              // the name list and m_subscribers
    Memory::TSharedPtr<Subscribe::sc_info_impl> m_subscribers;
    std::list<SubProcPtr> m_names;
    Infra::CMutex m_attachLock;                            // one attach or detach of a name at a time
    Infra::CMutex m_configLock;                            // m_config, replaced by "factory.instance"
    ConfigPtr m_config;
};

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
