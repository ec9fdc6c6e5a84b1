#include "app/local/IRecordManager.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Record {

using Local::notImplemented;

bool IRecordManager::start() { return notImplemented(); }
bool IRecordManager::stop() { return notImplemented(); }
bool IRecordManager::getState(int, bool&) { return notImplemented(); }
bool IRecordManager::startChannel(int) { return notImplemented(); }
bool IRecordManager::stopChannel(int) { return notImplemented(); }
bool IRecordManager::attachFileProc(const Json::Value&, const FileProc&) { return notImplemented(); }
bool IRecordManager::detachFileProc(const Json::Value&, const FileProc&) { return notImplemented(); }
bool IRecordManager::getStateAll(Json::Value&) { return notImplemented(); }
bool IRecordManager::getCaps(Json::Value&) { return notImplemented(); }
bool IRecordManager::flush(int, const char*) { return notImplemented(); }

} // namespace Record
} // namespace Zolva
