// Vehicle::IVehicleKeyConfig ("Vehicle::VehicleKeyConfig"): backup, restore,
// deletion and query of a vehicle device's key configuration. No component
// of this device implements it; every operation of the base answers "not
// implemented" (0x10030010).
#pragma once

#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Zolva {
namespace Vehicle {

class IVehicleKeyConfig : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Vehicle::VehicleKeyConfig"; }

    virtual bool backup();
    virtual bool restore();
    virtual bool deleteConfig();
    virtual bool query(std::string& text);
};

} // namespace Vehicle
} // namespace Zolva
