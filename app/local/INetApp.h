// NetApp::INetApp ("NetApp"): the device's network applications, and
// NetApp::IDDNSClient ("DDNSClient"): the DDNS client. No component of this
// device implements either; callers look them up and take their failure
// path when they are missing. Only the operations that callers here use
// are declared; those with a body set the last error 0x10030010 and answer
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

class INetApp : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "NetApp"; }

    // The device's network information; "IPAddress" is its address as the
    // outside sees it.
    virtual bool getNetInfo(Json::Value& info) = 0;
    // The dial-up state of the mobile interface `name` ("3G"); "Network" is
    // the name of the mobile network.
    virtual bool getDialInfo(const char* name, Json::Value& info);
    // The signal strengths of the mobile interface `name` ("3G"): integers
    // "TD-SCDMA", "WCDMA", "CDMA1x", "EDGE", "EVDO".
    virtual bool getMobileRSSI(const char* name, Json::Value& signal);
    // Whether the device's network works, as the network test finds it.
    virtual bool testNetwork();
    // The network interfaces as an array of objects with "Name" (the
    // mobile modem is "3G"), "Type" and "Valid"; non-zero on success.
    virtual int getNetInterfaces(Json::Value& interfaces);
    // The state of the interface `name` ("3G" for the mobile modem), with
    // "IPAddress"; true while the interface is connected.
    virtual bool getInterfaceStatus(const char* name, Json::Value& status);
    // The state of UPnP port mapping; "Working" says whether it runs.
    virtual bool getUPnPStatus(Json::Value& status);
    // Sets the device's clock from the NTP server at `address`:`port`, in
    // the time zone `timeZone` (an index of the device's zone table).
    virtual bool adjustTimeWithNTP(const char* address, int port, int timeZone);
};

class IDDNSClient : public Component::IUnknown {
public:
    // The result of a test, on the client's own thread.
    using TestProc = Infra::TFunction1<void, bool>;

    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "DDNSClient"; }

    // Starts a test of the DDNS service the parameters name ("Protocol",
    // "Address", "Port", "HostName", "UserName", "Password"); `proc` gets
    // its result later. False when no test was started.
    virtual bool test(const Json::Value& params, const TestProc& proc) = 0;
};

} // namespace NetApp
} // namespace Zolva
