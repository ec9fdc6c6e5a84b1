// Comm::ICommPort ("CommPort"): the device's serial ports as a whole (the
// port numbers, their protocols, a GPS receiver behind one). No component
// of this device implements it; callers look it up and take their failure
// path when it is missing. Only the operations that callers here use are
// declared; each sets the last error 0x10030010 and answers false by
// default.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Comm {

class ICommPort : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "CommPort"; }

    // Whether a GPS receiver answers on the port (counted from 0).
    virtual bool hasGps(int port);
    // The names of the protocols the serial ports can speak, as an array
    // of texts ("Console", "PTZ" ...).
    virtual bool getProtocolList(Json::Value& list);
};

}  // namespace Comm
}  // namespace Zolva
