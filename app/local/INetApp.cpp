#include "app/local/INetApp.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace NetApp {

bool INetApp::getDialInfo(const char*, Json::Value&) { return Local::notImplemented(); }
bool INetApp::getMobileRSSI(const char*, Json::Value&) { return Local::notImplemented(); }
bool INetApp::testNetwork() { return Local::notImplemented(); }
int INetApp::getNetInterfaces(Json::Value&) { return Local::notImplemented() ? 1 : 0; }
bool INetApp::getInterfaceStatus(const char*, Json::Value&) { return Local::notImplemented(); }
bool INetApp::getUPnPStatus(Json::Value&) { return Local::notImplemented(); }
bool INetApp::adjustTimeWithNTP(const char*, int, int) { return Local::notImplemented(); }
int INetApp::scanWLanDevices(const char*, Json::Value&) { return Local::notImplemented() ? 0 : -1; }
bool INetApp::scanWLanDevicesBySSID(const char*, const char*, Json::Value&) { return Local::notImplemented(); }
int INetApp::getMobileInterfaces(Json::Value&) { return Local::notImplemented() ? 0 : -1; }
bool INetApp::sendTestMail() { return Local::notImplemented(); }
bool INetApp::getNetDataStat(const char*, Json::Value&) { return Local::notImplemented(); }
bool INetApp::getLinkStatus(const char*, Json::Value&) { return Local::notImplemented(); }
bool INetApp::getRemoteDeviceStatus(Json::Value&) { return Local::notImplemented(); }
bool INetApp::getiSCSITargets(const Json::Value&, Json::Value&) { return Local::notImplemented(); }
bool INetApp::checkIPConflict(const char*, const char*) { return Local::notImplemented(); }
bool INetApp::getVirtualServiceStatus(Json::Value&) { return Local::notImplemented(); }
bool INetApp::connectByWps(const Json::Value&) { return Local::notImplemented(); }
bool INetApp::getCaps(Json::Value&) { return Local::notImplemented(); }
bool INetApp::getPingStatus(const Json::Value&, Json::Value&) { return Local::notImplemented(); }
bool INetApp::getDefaultEthInfo(Json::Value&) { return Local::notImplemented(); }
bool INetApp::getNetResourceStat(Json::Value&) { return Local::notImplemented(); }
bool INetApp::getPppoeIp(std::string&) { return Local::notImplemented(); }
bool INetApp::getPppoeDns(std::string&) { return Local::notImplemented(); }
bool INetApp::getPppoeState(int&) { return Local::notImplemented(); }

bool IDDNSClient::testHostName(const Json::Value&, const HostNameProc&) { return Local::notImplemented(); }
bool IDDNSClient::getStatus(Json::Value&) { return Local::notImplemented(); }
bool IDDNSClient::getDomainNames(const Json::Value&, const DomainNamesProc&) { return Local::notImplemented(); }

} // namespace NetApp
} // namespace Zolva
