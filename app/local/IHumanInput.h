// GDI::IHumanInput ("HumanInput"): input events made on the PC as if a
// person typed or turned the mouse wheel. No component of this device
// implements it, so every lookup comes back empty and callers take their
// failure path. Only the operation that callers here use is declared; it
// sets the last error 0x10030010 and answers false by default.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace GDI {

class IHumanInput : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "HumanInput"; }

    // device 3 the keyboard: type 1 press, 2 release, 16 the wheel (key
    // 251, value the turn); the meaning of the rest is the component's.
    virtual bool input(int device, int type, int key, int value, int x, int y);
};

} // namespace GDI
} // namespace Zolva
