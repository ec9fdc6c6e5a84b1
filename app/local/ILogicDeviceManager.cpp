#include "app/local/ILogicDeviceManager.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace DeviceManager {

using Local::notImplemented;

bool ILogicDeviceManager::getChannelNumbers(ChannelNumbers&) { return notImplemented(); }
bool ILogicDeviceManager::getChannelNumbersEx(ChannelNumbers&) { return notImplemented(); }
bool ILogicDeviceManager::getAllChannels(Json::Value&) { return notImplemented(); }
bool ILogicDeviceManager::attachConnectState(ConnectStateProc) { return notImplemented(); }
bool ILogicDeviceManager::detachConnectState(ConnectStateProc) { return notImplemented(); }
bool ILogicDeviceManager::getTable(const char*, Json::Value&) { return notImplemented(); }
bool ILogicDeviceManager::getConnectState(int, const char*, int*) { return notImplemented(); }
bool ILogicDeviceManager::setChannel(int, const Json::Value&) { return notImplemented(); }
bool ILogicDeviceManager::getChannel(int, Json::Value&) { return notImplemented(); }
bool ILogicDeviceManager::reload() { return notImplemented(); }
bool ILogicDeviceManager::addCamera(const Json::Value&, Json::Value&) { return notImplemented(); }

} // namespace DeviceManager
} // namespace Zolva
