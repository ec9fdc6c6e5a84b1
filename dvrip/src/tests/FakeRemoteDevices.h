// A remote-device manager of the test's own (this device has none): the
// known devices and the capabilities the test puts in it.
#pragma once

#include <json/value.h>

#include "app/local/IRemoteDeviceManager.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIPTest {

class FakeRemoteDevices : public TFake<DeviceManager::IRemoteDeviceManager> {
public:
    bool getDeviceConfig(const char*, Json::Value&) override { return false; }
    bool getDeviceInfoAll(Json::Value& devices) override
    {
        devices = all;
        return true;
    }
    bool getCaps(Json::Value& out) override
    {
        out = caps;
        return capsOk;
    }
    Json::Value all;
    Json::Value caps;
    bool capsOk = true;
};

}  // namespace DVRIPTest
}  // namespace Zolva
