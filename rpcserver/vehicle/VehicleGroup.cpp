#include "rpcserver/vehicle/VehicleGroup.h"

#include "rpcserver/helper/ServiceRegistry.h"
#include "rpcserver/helper/ServiceTable.h"
#include "rpcserver/vehicle/PositionManagerService.h"
#include "rpcserver/vehicle/VehicleServices.h"

namespace Zolva {
namespace Vehicle {
namespace VehicleSvr {

namespace {

// Registration order of the group's services.
const RPCServer::ServiceEntry kServices[] = {
    {"Vehicle", "PositionManager", &RPCServer::createService<CPositionManagerService>},
    {"Vehicle", "GpsControl", &RPCServer::createService<CGPSControlService>},
    {"Vehicle", "Gyro", &RPCServer::createService<CGyroService>},
    {"Vehicle", "VehicleKeyConfig", &RPCServer::createService<CVehicleKeyConfigService>},
};

} // namespace

void registerVehicleServices()
{
    RPCServer::registerServices(kServices);
}

} // namespace VehicleSvr
} // namespace Vehicle
} // namespace Zolva
