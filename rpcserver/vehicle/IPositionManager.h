// Vehicle::IPositionManager ("Vehicle::PositionManager"): the position and
// status record of a vehicle device's channels, and its vehicle state. No
// component of this device implements it; every operation of the base
// answers "not implemented" (0x10030010).
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Vehicle {

// The position record the component takes and gives, 64 bytes.
struct PositionStatus {
    uint8_t positioningResult;
    uint8_t workStatus;
    uint8_t antennasStatus;
    uint8_t satelliteCount;
    // Packed: bits 26-31 year - 2000, 22-25 month, 17-21 day, 12-16 hour,
    // 6-11 minute, 0-5 second.
    uint32_t time;
    int32_t latitude;   // millionths of a degree
    int32_t longitude;  // millionths of a degree
    uint32_t speed;     // x 1000
    uint32_t bearing;   // x 100
    int32_t altitude;   // x 10
    int32_t hdop;       // x 100
    uint8_t reserved[32];
};
static_assert(sizeof(PositionStatus) == 64, "PositionStatus is 64 bytes");

class IPositionManager : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Vehicle::PositionManager"; }

    virtual bool getStatus(int channel, PositionStatus& status);
    virtual bool setStatus(int channel, bool enable, const PositionStatus& status);
    virtual bool getVehicleStateInfo(Json::Value& params);
};

} // namespace Vehicle
} // namespace Zolva
