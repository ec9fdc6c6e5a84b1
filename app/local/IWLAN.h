// NetApp::IWLAN ("NetApp::WLan"): the device's Wi-Fi interface. No
// component of this device implements it, so every lookup comes back empty
// and callers take their failure path. Only the operations that callers
// here use are declared; each sets the last error 0x10030010 and answers
// false by default.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace NetApp {

class IWLAN : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "NetApp::WLan"; }

    // The access points that the interface `name` ("wlan0") sees: an array
    // of objects with "SSID", "AuthMode" and "EncrAlgr" (numbers),
    // "LinkQuality", "ApMaxBitRate" and "ApConnected"; `count` is how many
    // the scan reports.
    virtual bool scan(const char* name, Json::Value& list, int& count);
    // The link in use: "ApSSID" and "LinkQuality".
    virtual bool getWorkState(Json::Value& state);
};

}  // namespace NetApp
}  // namespace Zolva
