// The "Vehicle" service group: its group service, which holds the group's
// services for one session (created at the session's first Init), and its supplier.
// createVehicleSupplier registers the group's own services before it makes the supplier.
#pragma once

#include "rpcserver/helper/GroupService.h"
#include "rpcserver/helper/GroupSupplier.h"

namespace Zolva {
namespace Vehicle {
namespace VehicleSvr {

class CVehicleComponentService : public RPCServer::CGroupComponentService {
public:
    CVehicleComponentService();
};

class CVehicleSupplier : public RPCServer::TGroupSupplier<CVehicleComponentService> {
public:
    CVehicleSupplier();
};

// A new supplier, owned by the caller (the RPC server); null when it cannot
// be allocated.
CVehicleSupplier* createVehicleSupplier();

// Registers the services of the group that exist in this program.
void registerVehicleServices();

} // namespace VehicleSvr
} // namespace Vehicle
} // namespace Zolva
