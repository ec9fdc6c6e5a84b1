#include "app/local/IBackup.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Storage {

using Local::notImplemented;

bool IWorkGroup::getDirectories(Json::Value&) { return notImplemented(); }

bool IBackupTask::setDescription(const Json::Value&) { return notImplemented(); }
bool IBackupTask::getID(int32_t&) { return notImplemented(); }
bool IBackupTask::stop() { return notImplemented(); }
bool IBackupTask::getState(int32_t&) { return notImplemented(); }
bool IBackupTask::getTotalSize(uint64_t&) { return notImplemented(); }
bool IBackupTask::getDoneSize(uint64_t&) { return notImplemented(); }

bool IBackupManager::getTask(int32_t, Component::TComPtr<IBackupTask>&) { return notImplemented(); }
bool IBackupManager::startTask(int32_t) { return notImplemented(); }
bool IBackupManager::releaseTask(int32_t) { return notImplemented(); }

} // namespace Storage
} // namespace Zolva
