#include "rpcserver/vehicle/IVehicleKeyConfig.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Vehicle {

using Local::notImplemented;

bool IVehicleKeyConfig::backup() { return notImplemented(); }
bool IVehicleKeyConfig::restore() { return notImplemented(); }
bool IVehicleKeyConfig::deleteConfig() { return notImplemented(); }
bool IVehicleKeyConfig::query(std::string&) { return notImplemented(); }

} // namespace Vehicle
} // namespace Zolva
