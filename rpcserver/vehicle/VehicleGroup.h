// The "Vehicle" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
// createVehicleSupplier registers the group's own services before it makes the supplier.
#pragma once

#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Vehicle {
namespace VehicleSvr {

// Registers the services of the group that exist in this program.
void registerVehicleServices();

struct VehicleGroup {
    static constexpr const char* name = "Vehicle";
    static constexpr RPCServer::CGroupComponentService::Start start = RPCServer::CGroupComponentService::deferred;
    static void registerServices() { registerVehicleServices(); }
};

typedef RPCServer::TGroupComponentService<VehicleGroup> CVehicleComponentService;
typedef RPCServer::TGroupSupplier<VehicleGroup> CVehicleSupplier;

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
inline CVehicleSupplier* createVehicleSupplier()
{
    return RPCServer::createGroupSupplier<VehicleGroup>();
}

} // namespace VehicleSvr
} // namespace Vehicle
} // namespace Zolva
