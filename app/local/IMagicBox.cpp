#include "app/local/IMagicBox.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Manager {

using Local::notImplemented;

bool IMagicBox::config(const Json::Value&) { return notImplemented(); }
bool IMagicBox::exit() { return notImplemented(); }
bool IMagicBox::restart() { return notImplemented(); }
bool IMagicBox::shutdown() { return notImplemented(); }
bool IMagicBox::reboot() { return notImplemented(); }
bool IMagicBox::beep(unsigned int, unsigned int) { return notImplemented(); }
bool IMagicBox::getProcessInfo(std::string&) { return notImplemented(); }
bool IMagicBox::getDeviceClass(std::string&) { return notImplemented(); }
bool IMagicBox::getDeviceType(std::string&) { return notImplemented(); }
bool IMagicBox::getHardwareVersion(std::string&) { return notImplemented(); }
bool IMagicBox::getSerialNo(std::string&) { return notImplemented(); }
bool IMagicBox::getCPUCount(unsigned int&) { return notImplemented(); }
bool IMagicBox::getCPUUsage(unsigned int, unsigned int&) { return notImplemented(); }
bool IMagicBox::getMemoryInfo(double&, double&) { return notImplemented(); }
bool IMagicBox::getLocalNo(unsigned int&) { return notImplemented(); }
bool IMagicBox::getMachineName(std::string&) { return notImplemented(); }
bool IMagicBox::getProductDefinition(const char*, Json::Value&) { return notImplemented(); }
bool IMagicBox::getExitTime(Infra::CTime&) { return notImplemented(); }
bool IMagicBox::getExitState(int&) { return notImplemented(); }
bool IMagicBox::isAppAutoStart(bool&) { return notImplemented(); }
bool IMagicBox::getSystemInfo(Json::Value&) { return notImplemented(); }
bool IMagicBox::getVendor(std::string&) { return notImplemented(); }
bool IMagicBox::getSubModules(Json::Value&) { return notImplemented(); }
bool IMagicBox::getBootParameter(const Json::Value&, Json::Value&) { return notImplemented(); }
bool IMagicBox::getSoftwareVersion(Json::Value&) { return notImplemented(); }
bool IMagicBox::resetSystem() { return notImplemented(); }
bool IMagicBox::getSystemInfoNew(Json::Value&) { return notImplemented(); }
bool IMagicBox::getMainBoardCount(unsigned int&) { return notImplemented(); }
bool IMagicBox::getVideoChipType(std::string&) { return notImplemented(); }
bool IMagicBox::getProcessInfoEx(Json::Value&) { return notImplemented(); }
bool IMagicBox::getUpTime(Json::Value&) { return notImplemented(); }
bool IMagicBox::get2DCode(const char*, std::string&) { return notImplemented(); }
bool IMagicBox::setDeviceParam(const char*, const char*, const char*) { return notImplemented(); }
bool IMagicBox::needReboot(int) { return notImplemented(); }
bool IMagicBox::getEnv(const char*, std::string&) { return notImplemented(); }
bool IMagicBox::setEnv(const char*, const char*) { return notImplemented(); }
bool IMagicBox::getHardwareType(char*) { return notImplemented(); }

} // namespace Manager
} // namespace Zolva
