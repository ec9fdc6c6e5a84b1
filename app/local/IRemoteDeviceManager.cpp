#include "app/local/IRemoteDeviceManager.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace DeviceManager {

bool IRemoteDeviceManager::getDeviceInfoAll(Json::Value&) { return Local::notImplemented(); }
bool IRemoteDeviceManager::getCaps(Json::Value&) { return Local::notImplemented(); }

} // namespace DeviceManager
} // namespace Zolva
