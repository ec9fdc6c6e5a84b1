#include "rpcserver/vehicle/VehicleGroup.h"

#include <new>

#include "rpcserver/helper/ServiceTable.h"

namespace Zolva {
namespace Vehicle {
namespace VehicleSvr {

namespace {

// Registration order of the group's services.
const RPCServer::ServiceEntry kServices[] = {
    {"Vehicle", "PositionManager", nullptr},  // CPositionManagerService: not in this program yet
    {"Vehicle", "GpsControl", nullptr},  // CGPSControlService: not in this program yet
    {"Vehicle", "Gyro", nullptr},  // CGyroService: not in this program yet
    {"Vehicle", "VehicleKeyConfig", nullptr},  // CVehicleKeyConfigService: not in this program yet
};

} // namespace

void registerVehicleServices()
{
    RPCServer::registerServices(kServices);
}

CVehicleComponentService::CVehicleComponentService() : CGroupComponentService("Vehicle", deferred) {}

CVehicleSupplier::CVehicleSupplier() : TGroupSupplier("Vehicle") {}

CVehicleSupplier* createVehicleSupplier()
{
    registerVehicleServices();
    return new (std::nothrow) CVehicleSupplier;
}

} // namespace VehicleSvr
} // namespace Vehicle
} // namespace Zolva
