// NetApp::IDeviceDiscovery ("DeviceDiscovery"): finds devices of the family
// on the local network and changes their addresses by broadcast. No
// component of this device implements it; callers look it up and take
// their failure path when it is missing. Only the operation that callers
// here use is declared; it sets the last error 0x10030010 and answers false
// by default.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace NetApp {

class IDeviceDiscovery : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "DeviceDiscovery"; }

    // Sends the device of MAC address `mac` its new configuration {"Port",
    // "HttpPort", "IPv4Address": {"IPAddress", "SubnetMask",
    // "DefaultGateway"}}, authorised by the device's user name and password.
    virtual bool setConfig(const char* mac, const char* userName, const char* password, const Json::Value& config);
};

} // namespace NetApp
} // namespace Zolva
