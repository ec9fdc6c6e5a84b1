// CPositionManagerService: the JSON-RPC service "PositionManager" of the
// group "Vehicle": writes and reads a channel's position record, converting
// between the client's status object (degree-minute-second coordinates,
// scaled numbers) and the component's binary record, and reads the vehicle
// state. The two directions are not mirrors of each other: clients write
// the full year and hemispheres folded into 0..360 and 0..180 degrees, and
// read back the year less 2000 and the stored coordinates shifted by +180
// and +90 degrees. Peers rely on both forms.
#pragma once

#include "rpcserver/helper/RpcService.h"
#include "rpcserver/vehicle/IPositionManager.h"

namespace Zolva {
namespace Vehicle {
namespace VehicleSvr {

class CPositionManagerService
    : public RPCServer::TRpcService<CPositionManagerService, IPositionManager, RPCServer::Binding::target> {
public:
    CPositionManagerService();

    void factoryInstance(Call& c);
    void setStatus(Call& c);
    void getVehicleStateInfo(Call& c);
    void getStatus(Call& c);
};

// The record of the client's ".params.status"; false when it is invalid.
bool readPositionStatus(const Json::Value& request, PositionStatus& status);
// The client's status object of a record.
void writePositionStatus(const PositionStatus& status, Json::Value& out);

} // namespace VehicleSvr
} // namespace Vehicle
} // namespace Zolva
