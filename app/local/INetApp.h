// NetApp::INetApp ("NetApp"): the device's network applications, and
// NetApp::IDDNSClient ("DDNSClient"): the DDNS client. No component of this
// device implements either; callers look them up and take their failure
// path when they are missing. Only the operations that callers here use
// are declared; those with a body set the last error 0x10030010 and answer
// false by default.
#pragma once

#include <string>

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

    // Operations of the "netApp" JSON-RPC service. Counted answers are
    // negative on failure; out values are filled by the component.
    virtual int scanWLanDevices(const char* name, Json::Value& devices);
    virtual bool scanWLanDevicesBySSID(const char* name, const char* ssid, Json::Value& devices);
    virtual int getMobileInterfaces(Json::Value& interfaces);
    virtual bool sendTestMail();
    virtual bool getNetDataStat(const char* name, Json::Value& stat);
    virtual bool getLinkStatus(const char* name, Json::Value& status);
    virtual bool getRemoteDeviceStatus(Json::Value& status);
    // `params` carry the target's "Address", "Port" and the account of the
    // iSCSI server, password included.
    virtual bool getiSCSITargets(const Json::Value& params, Json::Value& targets);
    virtual bool checkIPConflict(const char* interfaceName, const char* address);
    virtual bool getVirtualServiceStatus(Json::Value& status);
    virtual bool connectByWps(const Json::Value& info);
    virtual bool getCaps(Json::Value& caps);
    virtual bool getPingStatus(const Json::Value& info, Json::Value& status);
    virtual bool getDefaultEthInfo(Json::Value& info);
    virtual bool getNetResourceStat(Json::Value& stat);
    virtual bool getPppoeIp(std::string& address);
    virtual bool getPppoeDns(std::string& address);
    virtual bool getPppoeState(int& state);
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

    // The result of a host-name test: success and the component's text.
    using HostNameProc = Infra::TFunction2<void, bool, std::string>;
    // The answer of a domain-name query: success and the names.
    using DomainNamesProc = Infra::TFunction2<void, bool, const Json::Value&>;
    // Starts a test of the host name that `params` describe; `proc` gets
    // the result, possibly before this returns. False when none started.
    virtual bool testHostName(const Json::Value& params, const HostNameProc& proc);
    virtual bool getStatus(Json::Value& status);
    // Asks the DDNS server that `ddnsInfo` names for its domain names.
    virtual bool getDomainNames(const Json::Value& ddnsInfo, const DomainNamesProc& proc);
};

} // namespace NetApp
} // namespace Zolva
