// Display::ISplit ("DisplaySplit"): the split of a local display into
// windows (its factory is given the split index). No component of this
// device implements it, so every lookup comes back empty and callers take
// their failure path. Only the operations that callers here use are
// declared; each sets the last error 0x10030010 and answers false by
// default.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Display {

class ISplit : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create(int index) = 0;
    };

    static const char* iid() { return "DisplaySplit"; }

    // mode: 2, 3, 4, 5, 7 for 4, 6, 8, 9, 16 windows; param: the mode's
    // variant.
    virtual bool setMode(int mode, int param);
    // Shows the channel in the window (both counted from 0).
    virtual bool setChannel(int window, int channel);
    // caps: an object whose "Modes" lists the split modes ("Split1",
    // "Split4", ...).
    virtual bool getCaps(Json::Value& caps);
};

} // namespace Display
} // namespace Zolva
