#include "app/local/IUpgrader.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Manager {

using Local::notImplemented;

bool IUpgrader::prepare() { return notImplemented(); }
bool IUpgrader::appendData(const Memory::CPacket&, int) { return notImplemented(); }
bool IUpgrader::appendBuffer(const void*, unsigned int) { return notImplemented(); }
bool IUpgrader::setFile(const char*) { return notImplemented(); }
bool IUpgrader::cancel() { return notImplemented(); }
bool IUpgrader::execute(int) { return notImplemented(); }
bool IUpgrader::getState(Json::Value&) { return notImplemented(); }
bool IUpgrader::setPeripheralInfos(const Json::Value&) { return notImplemented(); }
bool IUpgrader::getChipList(Json::Value&) { return notImplemented(); }
bool IUpgrader::chooseChip(const char*) { return notImplemented(); }
bool IUpgrader::check(Json::Value&) { return notImplemented(); }
bool IUpgrader::start() { return notImplemented(); }
bool IUpgrader::setUrl(const char*, const CheckInfo&) { return notImplemented(); }
bool IUpgrader::getUpdateSerial(UpdateSerial*, int&) { return notImplemented(); }

} // namespace Manager
} // namespace Zolva
