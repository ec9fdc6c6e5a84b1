// NetApp::INetApp ("NetApp"): the device's network applications. No
// component of this device implements it; callers look it up and take their
// failure path when it is missing. Only the operations that callers here
// use are declared; those with a body set the last error 0x10030010 and
// answer false by default.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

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
};

} // namespace NetApp
} // namespace Zolva
