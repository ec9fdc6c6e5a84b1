// Vehicle::IGpsControl ("Vehicle::GpsControl"): the GPS receiver of a vehicle
// device: its status, orientation data, work mode and capabilities. No
// component of this device implements it; every operation of the base
// answers "not implemented" (0x10030010).
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}

namespace Vehicle {

class IGpsControl : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Vehicle::GpsControl"; }

    virtual bool getGpsStatus(Json::Value& status);
    virtual bool getDevStatus(Json::Value& info);
    virtual bool getOrientInfo(Json::Value& info);
    // The binary orientation data goes into `data`, sent with the reply.
    virtual bool getOrientData(const Json::Value& condition, Json::Value& info, Memory::CPacket& data);
    virtual bool setWorkMode(const Json::Value& info);
    virtual bool getCaps(const char* name, Json::Value& caps);
    virtual bool setGpsStatus(bool enable, const Json::Value& status);
};

} // namespace Vehicle
} // namespace Zolva
