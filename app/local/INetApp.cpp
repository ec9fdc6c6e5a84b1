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

} // namespace NetApp
} // namespace Zolva
