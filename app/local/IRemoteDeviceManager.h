// DeviceManager::IRemoteDeviceManager: the connection data of remote devices
// by device id ("DeviceManager::RemoteDeviceManager"). This program
// registers no such component; services that accept a "target" ask for one
// and serve the request without a remote client when there is none, and
// the DVRIP address change falls back to its configured credentials.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DeviceManager {

class IRemoteDeviceManager : public virtual Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "DeviceManager::RemoteDeviceManager"; }

    // Fills `config` with the device's "Enable", "Address", "Port",
    // "HttpPort", "ProtocolType", "UserName" and "Password".
    virtual bool getDeviceConfig(const char* deviceId, Json::Value& config) = 0;
    // Every known device: an object keyed by device uuid, each member with
    // "UserName", "Password", "Port" and "HttpPort". Not implemented by
    // default (last error 0x10030010, false).
    virtual bool getDeviceInfoAll(Json::Value& devices);
    // The manager's capabilities: "SupportedProtocolList", an array of
    // objects whose "Type" names a protocol. Not implemented by default.
    virtual bool getCaps(Json::Value& caps);
};

} // namespace DeviceManager
} // namespace Zolva
