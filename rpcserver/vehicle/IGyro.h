// Vehicle::IGyro ("Vehicle::Gyro"): the gyroscope of a vehicle device. No
// component of this device implements it; the base answers "not
// implemented" (0x10030010).
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Vehicle {

class IGyro : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Vehicle::Gyro"; }

    virtual bool getData(Json::Value& detail);
};

} // namespace Vehicle
} // namespace Zolva
