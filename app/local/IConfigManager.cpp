#include "app/local/IConfigManager.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Manager {

using Local::notImplemented;

bool IConfigManager::config(const Json::Value&) { return notImplemented(); }
bool IConfigManager::deleteFile() { return notImplemented(); }
bool IConfigManager::saveFile() { return notImplemented(); }
bool IConfigManager::getConfig(const char*, Json::Value&) { return notImplemented(); }
bool IConfigManager::setConfig(const char*, const Json::Value&, int&, int) { return notImplemented(); }
bool IConfigManager::getDefault(const char*, Json::Value&) { return notImplemented(); }
bool IConfigManager::setDefault(const char*, const Json::Value&) { return notImplemented(); }
bool IConfigManager::attach(const char*, ChangeProc) { return notImplemented(); }
bool IConfigManager::attachProc(const char*, Proc) { return notImplemented(); }
bool IConfigManager::detach(const char*, ChangeProc, int) { return notImplemented(); }
bool IConfigManager::detachProc(const char*, Proc, bool) { return notImplemented(); }
bool IConfigManager::attachProcEx(const char*, Proc) { return notImplemented(); }
bool IConfigManager::detachProcEx(const char*, Proc, bool) { return notImplemented(); }
bool IConfigManager::restore(const Json::Value&, int&) { return notImplemented(); }
bool IConfigManager::restoreExcept(const Json::Value&, int&) { return notImplemented(); }
bool IConfigManager::deleteConfig(const char*, int&, int) { return notImplemented(); }
bool IConfigManager::setTemporaryConfig(const char*, const Json::Value&, int&, int) { return notImplemented(); }
bool IConfigManager::restoreTemporaryConfig(const char*, int&) { return notImplemented(); }
bool IConfigManager::getMemberNames(const char*, Json::Value&) { return notImplemented(); }
bool IConfigManager::getConfigEx(const char*, Json::Value&) { return notImplemented(); }
bool IConfigManager::setConfigEx(const char*, const Json::Value&, int&, int) { return notImplemented(); }
bool IConfigManager::importPackConfig(int64_t, const Memory::CPacket&) { return notImplemented(); }
bool IConfigManager::exportPackConfig(int64_t&, Memory::CPacket&) { return notImplemented(); }
bool IConfigManager::copyConfig(int, const Json::Value&, const Json::Value&, Json::Value&) { return notImplemented(); }
bool IConfigManager::setChannelConfig(const char*, const Json::Value&, const Json::Value&, int&, int)
{
    return notImplemented();
}
bool IConfigManager::getVideoAnalyseConfig(const Json::Value&, Json::Value&) { return notImplemented(); }
bool IConfigManager::setVideoAnalyseConfig(const Json::Value&, Json::Value&) { return notImplemented(); }
bool IConfigManager::getFailureDetail(const char*, Json::Value&) { return notImplemented(); }

} // namespace Manager
} // namespace Zolva
