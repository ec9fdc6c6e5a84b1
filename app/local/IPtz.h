// Comm::IPtz ("Ptz"): the pan-tilt-zoom head of one channel (its factory is
// given the channel number). No component of this device implements it, so
// every lookup comes back empty and callers take their failure path. Only
// the operations that callers here use are declared; each sets the last
// error 0x10030010 and answers false by default.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Comm {

class IPtz : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create(int channel) = 0;
    };

    static const char* iid() { return "Ptz"; }

    // caps: "Type" (unsigned; 2 is a matrix) and "Internal" (unsigned, the
    // milliseconds a held command lasts after its last repetition), among
    // others.
    virtual bool getCaps(Json::Value& caps);
    // Starts or stops the named command ("Up", "ZoomTele", "GotoPreset" ...)
    // with its four arguments.
    virtual bool start(const char* command, int arg1, int arg2, int arg3, int arg4);
    virtual bool stop(const char* command, int arg1, int arg2, int arg3, int arg4);
    // The names of the protocols the head can speak, as an array of texts;
    // the DVRIP PTZ record carries a protocol as its index in this list.
    virtual bool getProtocolList(Json::Value& list);
};

} // namespace Comm
} // namespace Zolva
