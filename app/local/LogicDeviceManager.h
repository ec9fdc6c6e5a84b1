// DeviceManager::CLogicDeviceManager: the logic channel table, one object
// per process (its factory keeps it).
//
// Owns the table (mirrored in the configuration table "RemoteChannel"), the
// map from bound remote channel to logic channel, and one client per remote
// device in use. The lock guards those three; configuration writes happen on
// a copy after it is left. Connect-state subscribers are called with the
// lock held (it is re-entrant for the same thread). The remote-device table
// "RemoteDevice" lives only in the configuration; its own lock keeps two
// read-modify-write cycles from losing each other's change.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/ILogicDeviceManager.h"
#include "infra/component/Client.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Signal.h"

namespace Zolva {
namespace DeviceManager {

class CLogicDeviceManager : public ILogicDeviceManager
{
public:
    static constexpr int connectStateCapacity = 10;

    CLogicDeviceManager();
    ~CLogicDeviceManager() override;

    // Logs every remote client out and deletes the object.
    void destroy() override;
    Infra::CVersion getVersion() override;

    bool getChannelNumbers(ChannelNumbers& numbers) override;
    bool getChannelNumbersEx(ChannelNumbers& numbers) override;
    bool getAllChannels(Json::Value& channels) override;
    bool attachConnectState(ConnectStateProc proc) override;
    bool detachConnectState(ConnectStateProc proc) override;
    bool getConnectState(int logicChannel, const char* stream, int* state) override;
    bool setChannel(int logicChannel, const Json::Value& camera) override;
    bool getChannel(int logicChannel, Json::Value& channel) override;
    bool reload() override;
    bool addCamera(const Json::Value& camera, Json::Value& result) override;

    // Connect state of a client status (0 logged in, 1 connecting, 2 broken).
    static int clientStatus2ConnectState(int status);

    // The remote-device table. Ids made here: "uuid:device" followed by the
    // seconds (2 digits) and milliseconds (3 digits) of the local time.
    static std::string newDeviceId();
    // A new id that is none of the given ones.
    static std::string uniqueDeviceId(const std::vector<std::string>& ids);
    static bool getRemoteDevice(const std::string& id, Json::Value& info);
    bool removeRemoteDevice(const char* id);
    // The id of the device with info's address and protocol (and port for
    // "Private", HTTP port for "Onvif"); a new entry when none matches.
    bool findOrAddRemoteDevice(std::string& id, const Json::Value& info);

private:
    struct ChannelKey
    {
        std::string deviceId;
        int channel;
        // By remote channel first, then by device id.
        bool operator<(const ChannelKey& other) const
        {
            return channel != other.channel ? channel < other.channel : deviceId < other.deviceId;
        }
    };

    void reloadLocked();
    void connectDevice(const std::string& id);
    void disconnectDevice(const std::string& id);
    Component::TComPtr<Component::IClient> makeClient(const std::string& id);
    void onClientStatus(void* user, Component::ClassID classId, Component::TComPtr<Component::IClient> client,
                        Component::IClient::Status status, int reserved);
    bool deviceIdFromCamera(const Json::Value& camera, std::string& id, bool& given);
    static bool writeTable(const char* name, const Json::Value& table);
    static void describe(Json::Value& entry);

    Infra::TSignal3<int, const char*, int> m_connectState;
    Infra::CMutex m_lock;
    std::map<ChannelKey, int> m_keys;
    Json::Value m_table;
    std::map<std::string, Component::TComPtr<Component::IClient>> m_clients;
    Infra::CMutex m_deviceLock;
    int m_localInputs = 0;
    int m_networkInputs = 0;
    int m_total = 0;
};

} // namespace DeviceManager
} // namespace Zolva
