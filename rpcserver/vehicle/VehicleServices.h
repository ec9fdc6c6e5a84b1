// The vehicle services "VehicleKeyConfig", "Gyro" and "GpsControl" of the
// group "Vehicle": each method one call on the session's component. Their
// instances are bound at Init and kept until the session ends.
#pragma once

#include "rpcserver/helper/RpcService.h"
#include "rpcserver/vehicle/IGpsControl.h"
#include "rpcserver/vehicle/IGyro.h"
#include "rpcserver/vehicle/IVehicleKeyConfig.h"

namespace Zolva {
namespace Vehicle {
namespace VehicleSvr {

class CVehicleKeyConfigService
    : public RPCServer::TRpcService<CVehicleKeyConfigService, IVehicleKeyConfig, RPCServer::Binding::target> {
public:
    CVehicleKeyConfigService();

    void query(Call& c);
};

class CGyroService : public RPCServer::TRpcService<CGyroService, IGyro, RPCServer::Binding::target> {
public:
    CGyroService();

    void getData(Call& c);
};

class CGPSControlService : public RPCServer::TRpcService<CGPSControlService, IGpsControl, RPCServer::Binding::target> {
public:
    CGPSControlService();

    void getOrientData(Call& c);
    void setWorkMode(Call& c);
    void getCaps(Call& c);
    void setGpsStatus(Call& c);
};

} // namespace VehicleSvr
} // namespace Vehicle
} // namespace Zolva
