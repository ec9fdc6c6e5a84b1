#include "rpcserver/vehicle/IGpsControl.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Vehicle {

using Local::notImplemented;

bool IGpsControl::getGpsStatus(Json::Value&) { return notImplemented(); }
bool IGpsControl::getDevStatus(Json::Value&) { return notImplemented(); }
bool IGpsControl::getOrientInfo(Json::Value&) { return notImplemented(); }
bool IGpsControl::getOrientData(const Json::Value&, Json::Value&, Memory::CPacket&) { return notImplemented(); }
bool IGpsControl::setWorkMode(const Json::Value&) { return notImplemented(); }
bool IGpsControl::getCaps(const char*, Json::Value&) { return notImplemented(); }
bool IGpsControl::setGpsStatus(bool, const Json::Value&) { return notImplemented(); }

} // namespace Vehicle
} // namespace Zolva
