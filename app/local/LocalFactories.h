// Module initialisers of the local device components. main (and the test
// programs) call them once at start-up, in this order, before any lookup:
//   initLocalManagerFactories  "MagicBox", "ConfigManager", "UserManager",
//                              "EventManager", "Upgrader", "UserManagerEx",
//                              "EventManagerEx",
//                              "DeviceManager::ILogicDeviceManager"
//   initStorageFactories       "MediaFileFind", "Storage::StorageDeviceManager"
//   initLocalClientFactory     "Client"
//   initLocalMediaFactories    "DevVideoEnc", "DevVideoIn", and the local
//                              stream sources ("StreamSource", "Local.StreamSource")
// Each constructs its factories once (a second call does nothing); the
// factories are destroyed, and unregistered, at process exit.
#pragma once

namespace Zolva {
namespace Local {

void initLocalManagerFactories();
void initStorageFactories();
void initLocalClientFactory();
void initLocalMediaFactories();

} // namespace Local
} // namespace Zolva
