// Manager::ILocales ("Locales"): the device's locale and calendar settings.
// No component of this device implements it; callers look it up and take
// their failure path when it is missing. Only the operations that callers
// here use are declared.
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace Infra {
class CTime;
}

namespace Manager {

class ILocales : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Locales"; }

    // True when the day of `time` is a holiday.
    virtual bool isHoliday(const Infra::CTime& time) = 0;
};

} // namespace Manager
} // namespace Zolva
