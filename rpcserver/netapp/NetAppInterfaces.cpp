#include "rpcserver/netapp/NetAppInterfaces.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace NetApp {

bool ICertManager::exportRootCert(std::string&) { return Local::notImplemented(); }
bool ICertManager::importSvrCert(const char*, const char*) { return Local::notImplemented(); }
bool ICertManager::getSvrCertInfo(SvrCertInfo*) { return Local::notImplemented(); }
bool ICertManager::removeSvrCert() { return Local::notImplemented(); }

bool IWireless::getSIMState(const char*, Json::Value&) { return Local::notImplemented(); }
bool IWireless::getIMSI(const char*, Json::Value&) { return Local::notImplemented(); }

bool IP2P::start() { return Local::notImplemented(); }
bool IP2P::stop() { return Local::notImplemented(); }
bool IP2P::getTurnStatus(Json::Value&) { return Local::notImplemented(); }

bool IUPnPPortmap::getRouterMapping(Json::Value&) { return Local::notImplemented(); }
bool IUPnPPortmap::getUPnPStatus(Json::Value&) { return Local::notImplemented(); }
bool IUPnPPortmap::refreshUpnpRouter() { return Local::notImplemented(); }

} // namespace NetApp

namespace Vehicle {

bool IMobileDeviceManager::getModuleList(Json::Value&) { return Local::notImplemented(); }
bool IMobileDevice::getModuleState(int&) { return Local::notImplemented(); }

} // namespace Vehicle
} // namespace Zolva
