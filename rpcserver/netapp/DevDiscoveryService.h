// CDevDiscoveryService: the JSON-RPC service "deviceDiscovery" of the group
// "netApp". A client makes discovery objects (one class of devices each),
// starts, stops and refreshes a search, scans an address range, configures
// a found device, and subscribes to the devices an object finds: each
// batch reaches every subscription of the object that its class selects as
// "client.notifyDeviceInfo", every string escaped for HTML/XML.
//
// Handlers run on the session's RPC worker threads, several at a time;
// devices come on the component's thread, through the service's gate.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/local/IDeviceDiscovery.h"
#include "infra/infra3/Mutex.h"
#include "rpcserver/helper/GatedAttachments.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace NetApp {
namespace NetAppSvr {

// The text with "&", '"', "'", "<" and ">" written as HTML entities.
std::string escapeMarkup(const std::string& text);
// `value` with every string at any depth escaped; member names unchanged.
Json::Value escapeStrings(const Json::Value& value);

class CDevDiscoveryService
    : public RPCServer::TRpcService<CDevDiscoveryService, IDeviceDiscovery, RPCServer::Binding::object> {
public:
    CDevDiscoveryService();
    ~CDevDiscoveryService() override;

    void Close() override;

    void factoryInstance(Call& c);
    void destroy(Call& c);
    void attach(Call& c);
    void detach(Call& c);
    void start(Call& c);
    void stop(Call& c);
    void refresh(Call& c);
    void ipScan(Call& c);
    void setConfig(Call& c);

    void onDevices(const Json::Value& devices);

private:
    // One subscription. Equal by a non-zero SID or a non-zero proc.
    struct BookNode {
        uint32_t sid;
        uint32_t proc;
        int32_t id;
        bool operator==(const BookNode& o) const
        {
            return (sid != 0 && sid == o.sid) || (proc != 0 && proc == o.proc);
        }
    };

    bool attachNode(uint32_t object, const BookNode& node);
    bool detachNode(uint32_t object, uint32_t proc);
    // Gives every attached object's procedure back; once.
    void detachAll();
    static bool detachFrom(const Ptr& discovery, const uint32_t& object, const IDeviceDiscovery::Proc& proc);

    // One attachment of onDevices per object with subscriptions, used once
    // per node: it keeps its own reference to the object, so the object's
    // procedure is given back even after "destroy". Its serial() keeps
    // the bookkeeping of an attach or detach one at a time, the
    // component's call included; taken before m_lock.
    RPCServer::TGatedAttachments<IDeviceDiscovery::Proc, Ptr, uint32_t> m_devices{
        gated(&CDevDiscoveryService::onDevices), &CDevDiscoveryService::detachFrom, "deviceDiscovery"};
    Infra::CMutex m_lock;  // what follows
    std::map<uint32_t, std::vector<BookNode>> m_attach;
    std::map<std::string, uint32_t> m_classes;
};

} // namespace NetAppSvr
} // namespace NetApp
} // namespace Zolva
