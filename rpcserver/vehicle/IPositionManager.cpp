#include "rpcserver/vehicle/IPositionManager.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Vehicle {

using Local::notImplemented;

bool IPositionManager::getStatus(int, PositionStatus&) { return notImplemented(); }
bool IPositionManager::setStatus(int, bool, const PositionStatus&) { return notImplemented(); }
bool IPositionManager::getVehicleStateInfo(Json::Value&) { return notImplemented(); }

} // namespace Vehicle
} // namespace Zolva
