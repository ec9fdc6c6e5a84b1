// Small components for the helper tests.
#pragma once

#include <atomic>

#include <json/value.h>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Version.h"
#include "app/local/IRemoteDeviceManager.h"

namespace Zolva {
namespace RPCServer {
namespace Fakes {

class CFakeObject : public virtual Component::IUnknown {
public:
    explicit CFakeObject(std::atomic<int>* destroyed = nullptr) : m_destroyed(destroyed) {}
    void destroy() override
    {
        if (m_destroyed)
            ++*m_destroyed;
        delete this;
    }
    Infra::CVersion getVersion() override { return Infra::CVersion("FakeObject", 1, 0, 0, "", __DATE__); }

private:
    std::atomic<int>* m_destroyed;
};

// Answers a fixed configuration for the device "dev1" only.
class CFakeRemoteDeviceManager : public DeviceManager::IRemoteDeviceManager, public CFakeObject {
public:
    bool getDeviceConfig(const char* deviceId, Json::Value& config) override
    {
        if (std::string(deviceId) != "dev1")
            return false;
        config = answer();
        return true;
    }
    static Json::Value& answer()
    {
        static Json::Value value;
        return value;
    }
};

class CFakeRemoteDeviceManagerFactory : public DeviceManager::IRemoteDeviceManager::IFactory {
public:
    CFakeRemoteDeviceManagerFactory() { registerFactory(DeviceManager::IRemoteDeviceManager::iid()); }
    ~CFakeRemoteDeviceManagerFactory() override { unregisterFactory(DeviceManager::IRemoteDeviceManager::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create() override { return new CFakeRemoteDeviceManager; }
};

} // namespace Fakes
} // namespace RPCServer
} // namespace Zolva
