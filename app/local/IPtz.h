// Comm::IPtz ("Ptz"): the pan-tilt-zoom head of one channel (its factory is
// given the channel number). No component of this device implements it, so
// every lookup comes back empty and callers take their failure path. Only
// the operations that callers here use are declared; each sets the last
// error 0x10030010 and answers false by default.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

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
    // The capabilities of the protocol in use: "Name", the address, preset,
    // tour, pattern, speed and aux ranges, "Type", "Menu" and the masks.
    virtual bool getCurrentProtocolCaps(Json::Value& caps);
    // The head's state: "Postion" [pan, tilt, zoom] (pan and tilt in -1..1
    // of a half turn, zoom in 0..1), "MoveStatus", "Action", "ActionID",
    // "IsEffectiveInTimeSection".
    virtual bool getStatus(Json::Value& status);
    // (channel, status) on every change of the head's state, on the head's
    // own thread. detachStatus waits for a call of the proc in progress on
    // another thread.
    using StatusProc = Infra::TFunction2<void, int, const Json::Value&>;
    virtual bool attachStatus(const StatusProc& proc);
    virtual bool detachStatus(const StatusProc& proc);
};

} // namespace Comm
} // namespace Zolva
