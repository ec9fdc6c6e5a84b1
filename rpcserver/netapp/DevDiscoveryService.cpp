#include "rpcserver/netapp/DevDiscoveryService.h"

#include <algorithm>
#include <utility>

#include "rpcserver/helper/ServiceConventions.h"

namespace Zolva {
namespace NetApp {
namespace NetAppSvr {

using RPCServer::getParam;
using RPCServer::Select;

namespace {

typedef CDevDiscoveryService S;

const S::Row kMethods[] = {
    {"deviceDiscovery.factory.instance", Select::none, &S::factoryInstance},
    {"deviceDiscovery.destroy", Select::object, &S::destroy},
    {"deviceDiscovery.attach", Select::none, &S::attach},
    {"deviceDiscovery.detach", Select::none, &S::detach},
    {"deviceDiscovery.start", Select::object, &S::start},
    {"deviceDiscovery.stop", Select::object, &S::stop},
    {"deviceDiscovery.refresh", Select::object, &S::refresh},
    {"deviceDiscovery.ipScan", Select::object, &S::ipScan},
    {"deviceDiscovery.listMethod", Select::none, &S::stdListMethod},
    {"deviceDiscovery.setConfig", Select::object, &S::setConfig},
};

// The object a request names, after the test that it names one; false
// (with 0x10070001) when it names none.
bool namedObject(const Json::Value& request, uint32_t& object)
{
    if (!RPCServer::hasRequestObject(request)) {
        RPCServer::invalidRequest();
        return false;
    }
    object = getParam<unsigned int>(request, ".object", 0u);
    return true;
}

} // namespace

std::string escapeMarkup(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

Json::Value escapeStrings(const Json::Value& value)
{
    if (value.isString())
        return Json::Value(escapeMarkup(value.asString()));
    if (value.isArray()) {
        Json::Value out(Json::arrayValue);
        for (const Json::Value& v : value)
            out.append(escapeStrings(v));
        return out;
    }
    if (value.isObject()) {
        Json::Value out(Json::objectValue);
        for (const std::string& name : value.getMemberNames())
            out[name] = escapeStrings(value[name]);
        return out;
    }
    return value;
}

CDevDiscoveryService::CDevDiscoveryService() : TRpcService(kMethods) {}

CDevDiscoveryService::~CDevDiscoveryService()
{
    detachAll();
    gate().close();
}

void CDevDiscoveryService::Close()
{
    detachAll();
    TRpcService::Close();
}

void CDevDiscoveryService::detachAll()
{
    Infra::CGuard serial(m_devices.serial());
    {
        Infra::CGuard guard(m_lock);
        m_attach.clear();
    }
    // Outside the lock: a component's detach waits for a batch in progress,
    // which takes the lock. One that keeps the procedure is reported and
    // keeps the gate's state: its later batches meet a closed gate.
    m_devices.detachAll();
}

bool CDevDiscoveryService::detachFrom(const Ptr& discovery, const uint32_t&, const IDeviceDiscovery::Proc& proc)
{
    return discovery->detach(proc);
}

void CDevDiscoveryService::factoryInstance(Call& c)
{
    c.response["result"] = 0u;
    std::string classId = RPCServer::targetClassName(*this);
    int client = GetClientID();
    const std::string sub = getParam<std::string>(c.request, ".params.subClassID", std::string());
    if (!sub.empty()) {
        classId += "." + sub;
        client = -1;
    }
    const Ptr p = RPCServer::lookupClassComponent<IDeviceDiscovery>(classId, client);
    if (!p)
        return;
    const uint32_t id = objects().add(p);
    {
        // The first object of a class keeps its devices.
        Infra::CGuard guard(m_lock);
        m_classes.emplace(classId, id);
    }
    c.response["result"] = id;
}

void CDevDiscoveryService::destroy(Call& c)
{
    {
        Infra::CGuard guard(m_lock);
        for (auto it = m_classes.begin(); it != m_classes.end(); ++it) {
            if (it->second == c.objectId) {
                m_classes.erase(it);
                break;
            }
        }
    }
    c.result(objects().remove(c.objectId));
}

void CDevDiscoveryService::attach(Call& c)
{
    uint32_t object = 0;
    if (!namedObject(c.request, object))
        return;
    const BookNode node{static_cast<uint32_t>(AllocSID()), getParam<unsigned int>(c.request, ".params.proc", 0u),
                        getParam<int>(c.request, ".id", 0)};
    c.result(attachNode(object, node));
}

bool CDevDiscoveryService::attachNode(uint32_t object, const BookNode& node)
{
    // After a detach of the object that runs outside m_lock: a subscriber
    // must not join a list that the detach is about to end.
    Infra::CGuard serial(m_devices.serial());
    Infra::CGuard guard(m_lock);
    const auto it = m_attach.find(object);
    if (it != m_attach.end() && std::find(it->second.begin(), it->second.end(), node) != it->second.end())
        return true;
    // The first node of the object attaches it; the object may have been
    // destroyed since, for the nodes that follow.
    Ptr p;
    if (!m_devices.attached(object)) {
        p = objects().find(object);
        if (!p)
            return false;
    }
    if (!m_devices.attach(object, p, [&](const IDeviceDiscovery::Proc& proc) { return p->attach(proc); }))
        return false;
    m_attach[object].push_back(node);
    return true;
}

void CDevDiscoveryService::detach(Call& c)
{
    uint32_t object = 0;
    if (!namedObject(c.request, object))
        return;
    const uint32_t proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    if (proc == 0) {
        RPCServer::invalidParam();
        return;
    }
    c.result(detachNode(object, proc));
}

bool CDevDiscoveryService::detachNode(uint32_t object, uint32_t proc)
{
    const BookNode probe{0, proc, 0};
    Infra::CGuard serial(m_devices.serial());
    {
        Infra::CGuard guard(m_lock);
        const auto it = m_attach.find(object);
        if (it == m_attach.end() || std::find(it->second.begin(), it->second.end(), probe) == it->second.end())
            return false;
    }
    // The last node: the component gives the procedure back first (else the
    // node stays). Outside m_lock, since its detach waits for a batch in
    // progress, which takes the lock; serial() keeps attaches and detaches out.
    if (!m_devices.detach(object))
        return false;
    Infra::CGuard guard(m_lock);
    std::vector<BookNode>& nodes = m_attach[object];
    const auto node = std::find(nodes.begin(), nodes.end(), probe);
    if (node != nodes.end())
        nodes.erase(node);
    return true;
}

void CDevDiscoveryService::start(Call& c)
{
    c.result(c.object->start(getParam<int>(c.request, ".params.timeout", 1)));
}

void CDevDiscoveryService::stop(Call& c) { c.result(c.object->stop()); }

void CDevDiscoveryService::refresh(Call& c)
{
    const Json::Value device = getParam<Json::Value>(c.request, ".params.device", Json::Value());
    if (!device.empty() && !device.isArray()) {
        RPCServer::invalidParam();
        return;
    }
    c.result(c.object->refresh(device, getParam<int>(c.request, ".params.timeout", 1)));
}

void CDevDiscoveryService::ipScan(Call& c)
{
    const std::string begin = getParam<std::string>(c.request, ".params.ipBegin", std::string());
    const std::string end = getParam<std::string>(c.request, ".params.ipEnd", std::string());
    if (begin.empty() || end.empty()) {
        RPCServer::invalidParam();
        return;
    }
    c.result(c.object->ipScan(begin.c_str(), end.c_str(), getParam<int>(c.request, ".params.timeout", 1)));
}

void CDevDiscoveryService::setConfig(Call& c)
{
    const Json::Value& params = c.request["params"];
    const std::string mac = getParam<std::string>(c.request, ".params.mac", std::string());
    const std::string user = getParam<std::string>(c.request, ".params.username", std::string());
    const Json::Value config = getParam<Json::Value>(c.request, ".params.devConfig", Json::Value());
    if (!params.isObject() || params.empty() || mac.empty() || user.empty() || !config.isObject() || config.empty()) {
        RPCServer::invalidParam();
        return;
    }
    // The device's password goes to the component only.
    const Json::Value& password = params["password"];
    const std::string secret = password.isString() ? password.asString() : std::string();
    c.result(c.object->setConfig(mac.c_str(), user.c_str(), password.isString() ? secret.c_str() : nullptr, config));
}

void CDevDiscoveryService::onDevices(const Json::Value& devices)
{
    if (!devices.isArray() || devices.empty())
        return;
    std::string classId = RPCServer::targetClassName(*this);
    const std::string protocol = getParam<std::string>(devices[0u], ".Protocol", std::string());
    if (!protocol.empty() && protocol != "Zolva" && protocol != "Private")
        classId += "." + protocol;
    Infra::CGuard guard(m_lock);
    const auto cls = m_classes.find(classId);
    if (cls == m_classes.end())
        return;
    const auto it = m_attach.find(cls->second);
    if (it == m_attach.end())
        return;
    const Json::Value escaped = escapeStrings(devices);
    for (const BookNode& node : it->second) {
        Json::Value message;
        message["method"] = "client.notifyDeviceInfo";
        message["callback"] = node.proc;
        message["params"]["deviceInfo"] = escaped;
        if (node.sid != 0)
            message["params"]["SID"] = node.sid;
        message["id"] = node.id;
        Notify(message, nullptr, 1);
    }
}

} // namespace NetAppSvr
} // namespace NetApp
} // namespace Zolva
