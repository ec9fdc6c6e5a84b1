#include "app/local/LogicDeviceManager.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>
#include <sys/time.h>

#include "app/local/IConfigManager.h"
#include "app/local/IMagicBox.h"
#include "app/local/LocalLog.h"
#include "infra/component/Component.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DeviceManager {

using Component::emptyServerInfo;
using Component::localClassId;
using Component::IClient;
using Component::TComPtr;

namespace {

const char kLocal[] = "Local";
const char kRemoteChannel[] = "RemoteChannel";
const char kRemoteDevice[] = "RemoteDevice";

TComPtr<Manager::IConfigManager> configManager()
{
    return Component::getLocalInstance<Manager::IConfigManager>();
}

bool readTable(const char* name, Json::Value& table)
{
    TComPtr<Manager::IConfigManager> config = configManager();
    return config && config->getConfig(name, table);
}

int productDefinition(Manager::IMagicBox* box, const char* name)
{
    Json::Value value;
    if (box == nullptr || !box->getProductDefinition(name, value)) {
        return 0;
    }
    return std::max(0, Utils::jsonToInt(value));
}

// A bound entry of the table: an object with a "DeviceID" text.
bool boundEntry(const Json::Value& entry, std::string* id = nullptr, int* channel = nullptr)
{
    const Json::Value& deviceId = Utils::jsonMember(entry, "DeviceID");
    if (!deviceId.isString()) {
        return false;
    }
    if (id) {
        *id = deviceId.asString();
    }
    if (channel) {
        *channel = Utils::jsonGetInt(entry, "Channel", -1);
    }
    return true;
}

// Ports compare as numbers: 37777 read from a file and 37777u built in code
// are the same port.
bool samePort(const Json::Value& a, const Json::Value& b)
{
    if (a.isNumeric() && b.isNumeric()) {
        return Utils::jsonToInt64(a) == Utils::jsonToInt64(b);
    }
    return a == b;
}

} // namespace

CLogicDeviceManager::CLogicDeviceManager() : m_connectState(connectStateCapacity), m_table(Json::arrayValue)
{
    TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
    m_localInputs = productDefinition(box.get(), "MaxLocalInputChannels");
    m_networkInputs = productDefinition(box.get(), "MaxNetInputChannels");
    m_total = m_localInputs + m_networkInputs;

    Json::Value table;
    readTable(kRemoteChannel, table);
    if (!table.isArray()) {
        table = Json::Value(Json::arrayValue);
    }
    for (int i = 0; i < m_localInputs; ++i) {
        Json::Value entry(Json::objectValue);
        entry["DeviceID"] = kLocal;
        entry["Channel"] = i;
        table[Json::ArrayIndex(i)] = entry;
    }
    writeTable(kRemoteChannel, table);
    reload();
}

CLogicDeviceManager::~CLogicDeviceManager() = default;

void CLogicDeviceManager::destroy()
{
    std::map<std::string, TComPtr<IClient>> clients;
    {
        Infra::CGuard guard(m_lock);
        clients.swap(m_clients);
    }
    for (auto& [id, client] : clients) {
        if (client) {
            client->detachStatusProc(IClient::StatusProc(&CLogicDeviceManager::onClientStatus, this));
            client->logout();
        }
    }
    delete this;
}

Infra::CVersion CLogicDeviceManager::getVersion()
{
    return Infra::CVersion("CLogicDeviceManager", 1, 0, 0, "", __DATE__);
}

bool CLogicDeviceManager::writeTable(const char* name, const Json::Value& table)
{
    TComPtr<Manager::IConfigManager> config = configManager();
    if (!config) {
        return false;
    }
    int options = Manager::IConfigManager::localCaller;
    return config->setConfig(name, table, options, Manager::IConfigManager::defaultFlags);
}

bool CLogicDeviceManager::reload()
{
    Infra::CGuard guard(m_lock);
    reloadLocked();
    return true;
}

void CLogicDeviceManager::reloadLocked()
{
    m_keys.clear();
    Json::Value table;
    readTable(kRemoteChannel, table);
    m_table = table.isArray() ? table : Json::Value(Json::arrayValue);
    for (Json::ArrayIndex i = 0; i < m_table.size(); ++i) {
        std::string id;
        int channel = -1;
        if (!boundEntry(m_table[i], &id, &channel)) {
            continue;
        }
        m_keys[ChannelKey {id, channel}] = static_cast<int>(i);
        connectDevice(id);
    }
}

TComPtr<IClient> CLogicDeviceManager::makeClient(const std::string& id)
{
    if (id == kLocal) {
        return TComPtr<IClient>();
    }
    Json::Value info;
    if (!getRemoteDevice(id, info) || Utils::jsonGetString(info, "ProtocolType") != "Private") {
        return TComPtr<IClient>();
    }
    // The texts must outlive the lookup, which copies them into the client.
    const std::string address = Utils::jsonGetString(info, "Address");
    const std::string user = Utils::jsonGetString(info, "UserName");
    const std::string password = Utils::jsonGetString(info, "Password");
    Component::ServerInfo server {};
    server.address = address.c_str();
    server.port = Utils::jsonGetInt(info, "Port");
    server.userName = user.c_str();
    server.password = password.c_str();
    static const Component::ClassID remoteClass("Zolva2");
    return Component::getComponentInstance<IClient>(server, remoteClass, emptyServerInfo);
}

void CLogicDeviceManager::connectDevice(const std::string& id)
{
    Infra::CGuard guard(m_lock);
    if (m_clients.count(id) != 0) {
        return;
    }
    TComPtr<IClient> client = makeClient(id);
    if (!client) {
        return;
    }
    client->login();
    client->attachStatusProc(IClient::StatusProc(&CLogicDeviceManager::onClientStatus, this));
    m_clients[id] = client;
}

void CLogicDeviceManager::disconnectDevice(const std::string& id)
{
    TComPtr<IClient> client;
    {
        Infra::CGuard guard(m_lock);
        auto it = m_clients.find(id);
        if (it == m_clients.end()) {
            return;
        }
        client = it->second;
        m_clients.erase(it);
    }
    // The client kept in the map is the one to let go; a freshly made
    // client would never have had the status procedure attached.
    if (client) {
        client->detachStatusProc(IClient::StatusProc(&CLogicDeviceManager::onClientStatus, this));
        client->logout();
    }
}

void CLogicDeviceManager::onClientStatus(void*, Component::ClassID, TComPtr<IClient> client,
                                         IClient::Status status, int)
{
    Infra::CGuard guard(m_lock);
    const std::string* deviceId = nullptr;
    for (auto& [id, held] : m_clients) {
        if (held.get() != nullptr && held.get() == client.get()) {
            deviceId = &id;
            break;
        }
    }
    if (deviceId == nullptr) {
        return;
    }
    const int state = clientStatus2ConnectState(static_cast<int>(status));
    for (const auto& [key, logicChannel] : m_keys) {
        if (key.deviceId == *deviceId) {
            m_connectState(logicChannel, "Main", state);
        }
    }
}

int CLogicDeviceManager::clientStatus2ConnectState(int status)
{
    switch (status) {
    case 0:
        return connectConnected;
    case 1:
        return connectConnecting;
    case 2:
        return connectBroken;
    default:
        LOCAL_LOG(Infra::printLevelError, "unknow client status(%d)\n", status);
        return connectBroken;
    }
}

bool CLogicDeviceManager::getChannelNumbers(ChannelNumbers& numbers)
{
    numbers.localInputs = m_localInputs;
    numbers.networkInputs = m_networkInputs;
    numbers.reserved6 = 0;
    return true;
}

bool CLogicDeviceManager::getChannelNumbersEx(ChannelNumbers& numbers)
{
    return getChannelNumbers(numbers);
}

void CLogicDeviceManager::describe(Json::Value& entry)
{
    const bool local = Utils::jsonGetString(entry, "DeviceID") == kLocal;
    entry["Enable"] = true;
    entry["Type"] = local ? "Local" : "Remote";
    entry["VideoStream"] = "Main";
}

bool CLogicDeviceManager::getAllChannels(Json::Value& channels)
{
    Infra::CGuard guard(m_lock);
    if (m_table.empty()) {
        channels = Json::Value();
        return false;
    }
    channels = Json::Value(Json::arrayValue);
    for (Json::ArrayIndex i = 0; i < m_table.size(); ++i) {
        Json::Value& entry = m_table[i];
        std::string id;
        if (!boundEntry(entry, &id)) {
            continue;
        }
        // The added members stay in the table and reach "RemoteChannel"
        // with its next write.
        Json::Value info;
        if (id != kLocal && getRemoteDevice(id, info)) {
            entry["DeviceInfo"] = info;
        }
        describe(entry);
        channels.append(entry);
    }
    return true;
}

bool CLogicDeviceManager::getChannel(int logicChannel, Json::Value& channel)
{
    if (logicChannel < 0 || logicChannel >= m_total) {
        return false;
    }
    {
        Infra::CGuard guard(m_lock);
        channel = Utils::jsonIndex(m_table, logicChannel);
    }
    std::string id;
    if (!boundEntry(channel, &id)) {
        return false;
    }
    describe(channel);
    if (id == kLocal) {
        return true;
    }
    Json::Value info;
    bool found = getRemoteDevice(id, info);
    channel["DeviceInfo"] = info;
    return found;
}

bool CLogicDeviceManager::getConnectState(int logicChannel, const char*, int* state)
{
    if (state == nullptr) {
        return false;
    }
    Infra::CGuard guard(m_lock);
    // Every channel below the total has a state; the table itself may be
    // shorter when its last channels were never bound.
    if (logicChannel < 0 || logicChannel >= m_total) {
        return false;
    }
    if (logicChannel < m_localInputs) {
        *state = connectConnected;
        return true;
    }
    std::string id;
    if (!boundEntry(Utils::jsonIndex(m_table, logicChannel), &id)) {
        *state = connectFree;
        return true;
    }
    auto it = m_clients.find(id);
    if (it == m_clients.end() || !it->second) {
        // No connection to the device could be made.
        *state = connectBroken;
        return true;
    }
    TComPtr<IClient> client = it->second;
    if (client->checkBroken()) {
        client->login();
        *state = connectBroken;
    } else {
        *state = connectConnected;
    }
    return true;
}

bool CLogicDeviceManager::attachConnectState(ConnectStateProc proc)
{
    return m_connectState.attach(proc, 0) >= 0;
}

bool CLogicDeviceManager::detachConnectState(ConnectStateProc proc)
{
    return m_connectState.detach(proc, false) >= 0;
}

bool CLogicDeviceManager::deviceIdFromCamera(const Json::Value& camera, std::string& id, bool& given)
{
    given = false;
    id.clear();
    const Json::Value& deviceId = Utils::jsonMember(camera, "DeviceID");
    if (!deviceId.isNull()) {
        given = true;
        id = Utils::jsonToString(deviceId);
        return true;
    }
    const Json::Value& info = Utils::jsonMember(camera, "DeviceInfo");
    if (!info.isNull()) {
        given = true;
        return findOrAddRemoteDevice(id, info);
    }
    return true;
}

bool CLogicDeviceManager::setChannel(int logicChannel, const Json::Value& camera)
{
    if (logicChannel < m_localInputs || logicChannel >= m_total) {
        return false;
    }
    std::string id;
    bool given = false;
    deviceIdFromCamera(camera, id, given);
    const Json::Value& channelValue = Utils::jsonMember(camera, "Channel");
    const int channel = channelValue.isNull() ? -1 : Utils::jsonToInt(channelValue);
    const bool bind = !id.empty() && channel >= 0;

    std::string previousId;
    bool previousUnused = false;
    Json::Value copy;
    {
        Infra::CGuard guard(m_lock);
        const ChannelKey key {id, channel};
        if (bind) {
            if (m_keys.count(key) != 0) {
                return false;
            }
        }
        int previousChannel = -1;
        const bool hadPrevious =
            boundEntry(Utils::jsonIndex(m_table, logicChannel), &previousId, &previousChannel);
        // The old binding must leave the key map, or that remote channel
        // could never be bound again.
        if (hadPrevious) {
            auto old = m_keys.find(ChannelKey {previousId, previousChannel});
            if (old != m_keys.end() && old->second == logicChannel) {
                m_keys.erase(old);
            }
        }
        if (bind) {
            m_keys[key] = logicChannel;
        }
        Json::Value& entry = m_table[Json::ArrayIndex(logicChannel)];
        if (!bind) {
            entry = Json::Value();
        } else {
            if (!entry.isObject()) {
                entry = Json::Value(Json::objectValue);
            }
            entry["DeviceID"] = id;
            entry["Channel"] = channel;
        }
        if (bind) {
            connectDevice(id);
        }
        if (hadPrevious && previousId != id) {
            previousUnused = true;
            for (Json::ArrayIndex i = 0; i < m_table.size(); ++i) {
                std::string other;
                if (boundEntry(m_table[i], &other) && other == previousId) {
                    previousUnused = false;
                    break;
                }
            }
        }
        copy = m_table;
    }
    if (previousUnused) {
        disconnectDevice(previousId);
        removeRemoteDevice(previousId.c_str());
    }
    writeTable(kRemoteChannel, copy);
    return true;
}

bool CLogicDeviceManager::addCamera(const Json::Value& camera, Json::Value& result)
{
    const Json::Value& channelValue = Utils::jsonMember(camera, "Channel");
    if (channelValue.isNull()) {
        return false;
    }
    std::string id;
    bool given = false;
    if (!deviceIdFromCamera(camera, id, given) || !given || id.empty()) {
        return false;
    }
    const int channel = Utils::jsonToInt(channelValue);

    Json::Value copy;
    int index = 0;
    {
        Infra::CGuard guard(m_lock);
        const ChannelKey key {id, channel};
        auto found = m_keys.find(key);
        if (found != m_keys.end()) {
            result["DeviceID"] = id;
            result["Channel"] = channel;
            result["UniqueChannel"] = found->second;
            return true;
        }
        while (index < static_cast<int>(m_table.size()) && !m_table[Json::ArrayIndex(index)].isNull()) {
            ++index;
        }
        if (index >= m_total) {
            LOCAL_LOG(Infra::printLevelWarn, "CLogicDeviceManager::addCamera logicChannel(%d) >= maxNum(%d)\n",
                      index, m_total);
            return false;
        }
        Json::Value& entry = m_table[Json::ArrayIndex(index)];
        entry = Json::Value(Json::objectValue);
        entry["DeviceID"] = id;
        entry["Channel"] = channel;
        m_keys[key] = index;
        connectDevice(id);
        copy = m_table;
    }
    result["DeviceID"] = id;
    result["Channel"] = channel;
    result["UniqueChannel"] = index;
    writeTable(kRemoteChannel, copy);
    return true;
}

std::string CLogicDeviceManager::newDeviceId()
{
    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    std::tm tm {};
    const std::time_t seconds = tv.tv_sec;
    ::localtime_r(&seconds, &tm);
    char text[48];
    std::snprintf(text, sizeof text, "uuid:device%02d%03d", tm.tm_sec, static_cast<int>(tv.tv_usec / 1000));
    return text;
}

std::string CLogicDeviceManager::uniqueDeviceId(const std::vector<std::string>& ids)
{
    const std::set<std::string> taken(ids.begin(), ids.end());
    std::string id = newDeviceId();
    if (taken.count(id) == 0) {
        return id;
    }
    // Walk on from the current time's value instead of waiting for the
    // clock: the 60000 values of the form may all be in use.
    int second = 0;
    int milli = 0;
    std::sscanf(id.c_str(), "uuid:device%2d%3d", &second, &milli);
    int start = second * 1000 + milli;
    char text[48];
    for (int step = 1; step < 60000; ++step) {
        int v = (start + step) % 60000;
        std::snprintf(text, sizeof text, "uuid:device%02d%03d", v / 1000, v % 1000);
        if (taken.count(text) == 0) {
            return text;
        }
    }
    for (unsigned n = 1;; ++n) {
        std::string candidate = id + "-" + std::to_string(n);
        if (taken.count(candidate) == 0) {
            return candidate;
        }
    }
}

bool CLogicDeviceManager::getRemoteDevice(const std::string& id, Json::Value& info)
{
    Json::Value devices;
    if (!readTable(kRemoteDevice, devices) || !devices.isObject() || !devices.isMember(id)) {
        return false;
    }
    info = devices[id];
    return true;
}

bool CLogicDeviceManager::removeRemoteDevice(const char* id)
{
    if (id == nullptr) {
        return false;
    }
    Infra::CGuard guard(m_deviceLock);
    Json::Value devices;
    if (readTable(kRemoteDevice, devices) && devices.isObject() && devices.isMember(id)) {
        devices.removeMember(id);
        writeTable(kRemoteDevice, devices);
    }
    return true;
}

bool CLogicDeviceManager::findOrAddRemoteDevice(std::string& id, const Json::Value& info)
{
    Infra::CGuard guard(m_deviceLock);
    Json::Value devices;
    readTable(kRemoteDevice, devices);
    if (!devices.isObject()) {
        devices = Json::Value(Json::objectValue);
    }
    const std::string address = Utils::jsonGetString(info, "Address");
    const std::string protocol = Utils::jsonGetString(info, "ProtocolType");
    const std::vector<std::string> names = devices.getMemberNames();
    for (const std::string& name : names) {
        const Json::Value& device = devices[name];
        if (Utils::jsonGetString(device, "Address") != address ||
            Utils::jsonGetString(device, "ProtocolType") != protocol) {
            continue;
        }
        bool same = false;
        if (protocol == "Private") {
            same = samePort(Utils::jsonMember(device, "Port"), Utils::jsonMember(info, "Port"));
        } else if (protocol == "Onvif") {
            same = samePort(Utils::jsonMember(device, "HttpPort"), Utils::jsonMember(info, "HttpPort"));
        }
        if (same) {
            id = name;
            return true;
        }
    }
    id = uniqueDeviceId(names);
    devices[id] = info;
    writeTable(kRemoteDevice, devices);
    return true;
}

} // namespace DeviceManager
} // namespace Zolva
