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
    // The subscriptions of one object, and the object while the component
    // holds our procedure: the attachment keeps its own reference, so the
    // object's procedure is given back even after "destroy".
    struct Attachment {
        std::vector<BookNode> nodes;
        Ptr attached;
    };

    bool attachNode(uint32_t object, const BookNode& node);
    bool detachNode(uint32_t object, uint32_t proc);
    // Gives every attached object's procedure back; once.
    void detachAll();
    // Asks the component for the procedure back: false (reported) when it
    // keeps it.
    bool giveBack(const Ptr& attached);

    // One attach or detach bookkeeping at a time, the component's attach or
    // detach call included; taken before m_lock.
    Infra::CMutex m_subscribeLock;
    Infra::CMutex m_lock;  // what follows
    std::map<uint32_t, Attachment> m_attach;
    std::map<std::string, uint32_t> m_classes;
};

} // namespace NetAppSvr
} // namespace NetApp
} // namespace Zolva
