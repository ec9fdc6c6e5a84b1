#include "rpcserver/vehicle/IGyro.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Vehicle {

bool IGyro::getData(Json::Value&) { return Local::notImplemented(); }

} // namespace Vehicle
} // namespace Zolva
