#include "app/local/IStorage.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Storage {

using Local::notImplemented;

bool IMediaFileFind::findFile(const Json::Value&) { return notImplemented(); }
bool IMediaFileFind::findNextFile(unsigned, int&, Json::Value&) { return notImplemented(); }
bool IMediaFileFind::close() { return notImplemented(); }
bool IMediaFileFind::getCount(unsigned&) { return notImplemented(); }
bool IMediaFileFind::setQueryResultOptions(const Json::Value&) { return notImplemented(); }

bool IStorageDeviceManager::getDeviceInfos(const char*, Json::Value&) { return notImplemented(); }

bool IStorage::getISCSITargetsAll(Json::Value&) { return notImplemented(); }
bool IStorage::getDeviceNames(Json::Value&) { return notImplemented(); }
bool IStorage::getPortInfo(const char*, Json::Value&) { return notImplemented(); }
bool IStorage::getDirectoryPaths(Json::Value&) { return notImplemented(); }

bool IDevStorage::IFactory::getCollect(Json::Value&) { return notImplemented(); }
bool IDevStorage::getDeviceInfo(Json::Value&) { return notImplemented(); }
bool IDevStorage::getBadBlock(const char*, uint64_t&) { return notImplemented(); }
bool IDevStorage::formatPartition(const char*, const char*) { return notImplemented(); }
bool IDevStorage::eject() { return notImplemented(); }
bool IDevStorage::getSmartValue(Json::Value&) { return notImplemented(); }

bool IWorkDirectory::setGroup(const char*) { return notImplemented(); }
bool IWorkDirectory::getGroup(std::string&) { return notImplemented(); }
bool IWorkDirectory::getBoundTime(const char*, Infra::SystemTime&, Infra::SystemTime&) { return notImplemented(); }
bool IWorkDirectory::isCurrent() { return notImplemented(); }
bool IWorkDirectory::isError() { return notImplemented(); }
bool IWorkDirectory::getBitmapEx(const Json::Value&, uint32_t&) { return notImplemented(); }

bool IMediaFile::open(const char*) { return notImplemented(); }
bool IMediaFile::close() { return notImplemented(); }
bool IMediaFile::seekByTime(const Infra::SystemTime&) { return notImplemented(); }
bool IMediaFile::getPosition(uint32_t&) { return notImplemented(); }

} // namespace Storage
} // namespace Zolva
