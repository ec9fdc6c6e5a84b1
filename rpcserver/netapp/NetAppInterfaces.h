// The component interfaces behind the small services of the "netApp" group:
// certificates (NetApp::ICertManager, "CertManager"), the mobile modem
// (NetApp::IWireless "Wireless", Vehicle::IMobileDeviceManager and
// Vehicle::IMobileDevice), NAT traversal (NetApp::IP2P "P2P") and the
// router's UPnP mappings (NetApp::IUPnPPortmap "NetApp::UPnPPortmap"). No
// component of this device implements them; each operation of the bases
// reports "not implemented" (last error 0x10030010) and answers false.
#pragma once

#include <cstdint>
#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace NetApp {

// One name of a certificate, as the certificate manager fills it: each
// field NUL-terminated when shorter than its array.
struct CertName {
    char Country[4];
    char State[64];
    char Locality[64];
    char Organization[64];
    char OrganizationUnit[64];
    char CommonName[128];
    char Email[64];
    char CompanyName[380];
};
static_assert(sizeof(CertName) == 832, "the certificate manager's name block");

struct SvrCertInfo {
    CertName subject;
    CertName issuer;
    uint64_t start;  // seconds since 1970-01-01 UTC
    uint64_t end;
};

// The buffer handed to getSvrCertInfo: the record and room the component may use.
constexpr size_t kSvrCertInfoSize = 2048;
static_assert(sizeof(SvrCertInfo) <= kSvrCertInfoSize, "the record fits its buffer");

class ICertManager : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };
    static const char* iid() { return "CertManager"; }

    virtual bool exportRootCert(std::string& certificate);
    // `privateKey` is a secret: components neither log nor keep it in the clear.
    virtual bool importSvrCert(const char* certificate, const char* privateKey);
    // `info` points to kSvrCertInfoSize zeroed bytes.
    virtual bool getSvrCertInfo(SvrCertInfo* info);
    virtual bool removeSvrCert();
};

class IWireless : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };
    static const char* iid() { return "Wireless"; }

    virtual bool getSIMState(const char* name, Json::Value& params);
    virtual bool getIMSI(const char* name, Json::Value& params);
};

class IP2P : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };
    static const char* iid() { return "P2P"; }

    virtual bool start();
    virtual bool stop();
    virtual bool getTurnStatus(Json::Value& status);
};

class IUPnPPortmap : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };
    static const char* iid() { return "NetApp::UPnPPortmap"; }

    virtual bool getRouterMapping(Json::Value& mapping);
    virtual bool getUPnPStatus(Json::Value& status);
    virtual bool refreshUpnpRouter();
};

} // namespace NetApp

namespace Vehicle {

class IMobileDeviceManager : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };
    static const char* iid() { return "Vehicle::MobileDeviceManager"; }

    // The mobile modules, an array of objects with "Index".
    virtual bool getModuleList(Json::Value& list);
};

// One mobile module, made from its "Index".
class IMobileDevice : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create(int index) = 0;
    };
    static const char* iid() { return "Vehicle::MobileDevice"; }

    virtual bool getModuleState(int& state);
};

} // namespace Vehicle
} // namespace Zolva
