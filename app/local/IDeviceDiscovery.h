// NetApp::IDeviceDiscovery ("DeviceDiscovery"): finds devices of the family
// on the local network and changes their addresses by broadcast. No
// component of this device implements it; callers look it up and take
// their failure path when it is missing. Only the operations that callers
// here use are declared; each sets the last error 0x10030010 and answers
// false by default.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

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

    // The devices found, as an array of objects ("MachineName",
    // "Manufacturer", "Mac", "Port", "DeviceType", "IPv4Address" and
    // "IPv6Address" with "IPAddress", "SubnetMask", "DefaultGateway"), on
    // the component's own thread. detach waits for a call of the proc in
    // progress on another thread.
    using Proc = Infra::TFunction1<void, const Json::Value&>;
    virtual bool attach(const Proc& proc);
    virtual bool detach(const Proc& proc);
    // Starts searching (`type` 1: the local network) or stops.
    virtual bool start(int type);
    virtual bool stop();
    // Asks the devices listed in `devices` (an array; empty: all) again.
    virtual bool refresh(const Json::Value& devices, int timeout);
    // Searches the IPv4 addresses from `ipBegin` to `ipEnd` one by one.
    virtual bool ipScan(const char* ipBegin, const char* ipEnd, int timeout);
};

} // namespace NetApp
} // namespace Zolva
