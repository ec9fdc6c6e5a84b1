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
bool IStorage::getGroupNames(Json::Value&) { return notImplemented(); }
bool IStorage::markFile(const std::string&, bool) { return notImplemented(); }
bool IStorage::getStreamUri(const std::string&, std::string&) { return notImplemented(); }
bool IStorage::testNAS(const Json::Value&) { return notImplemented(); }
bool IStorage::getBitmap(const int32_t*, int, const char*, const char*, int, BitmapRecord*, int&)
{
    return notImplemented();
}
bool IStorage::getCaps(Json::Value&) { return notImplemented(); }
bool IStorage::getDeviceAllInfo(Json::Value&) { return notImplemented(); }
bool IStorage::getNASServerStatus(const char*, std::string&) { return notImplemented(); }
bool IStorage::getiSCSITargets(const char*, int, const char*, const char*, Json::Value&) { return notImplemented(); }
bool IStorage::attachRecordInfo(int, int, const RecordInfoProc&) { return notImplemented(); }
bool IStorage::detachRecordInfo(const RecordInfoProc&) { return notImplemented(); }
bool IStorage::preciseMarkFile(const Json::Value&, Json::Value&) { return notImplemented(); }
bool IStorage::getDevStorageCollect(Json::Value&) { return notImplemented(); }

bool IDevStorage::IFactory::getCollect(Json::Value&) { return notImplemented(); }
bool IDevStorage::getDeviceInfo(Json::Value&) { return notImplemented(); }
bool IDevStorage::getBadBlock(const char*, uint64_t&) { return notImplemented(); }
bool IDevStorage::formatPartition(const char*, const char*) { return notImplemented(); }
bool IDevStorage::eject() { return notImplemented(); }
bool IDevStorage::getSmartValue(Json::Value&) { return notImplemented(); }
bool IDevStorage::addPartition(const std::string&, int, int) { return notImplemented(); }
bool IDevStorage::deletePartition(const std::string&) { return notImplemented(); }
bool IDevStorage::standby(int) { return notImplemented(); }
bool IDevStorage::load() { return notImplemented(); }
bool IDevStorage::setAsHotSpare(bool, bool, const std::string&) { return notImplemented(); }
bool IDevStorage::formatDevice(const PartInfo*, unsigned) { return notImplemented(); }

bool IWorkDirectory::setGroup(const char*) { return notImplemented(); }
bool IWorkDirectory::getGroup(std::string&) { return notImplemented(); }
bool IWorkDirectory::getBoundTime(const char*, Infra::SystemTime&, Infra::SystemTime&) { return notImplemented(); }
bool IWorkDirectory::isCurrent() { return notImplemented(); }
bool IWorkDirectory::isError() { return notImplemented(); }
bool IWorkDirectory::getBitmapEx(const Json::Value&, uint32_t&) { return notImplemented(); }
bool IWorkDirectory::refreshTime(const char*, const Infra::SystemTime&, const Infra::SystemTime&)
{
    return notImplemented();
}
bool IWorkDirectory::getBitmap(uint32_t&, int, int, int, const std::string&) { return notImplemented(); }
bool IWorkDirectory::getPath(std::string&) { return notImplemented(); }
bool IWorkDirectory::clear() { return notImplemented(); }
bool IWorkDirectory::getFreeSpace(uint64_t&) { return notImplemented(); }
bool IWorkDirectory::getTotalSpace(uint64_t&) { return notImplemented(); }
bool IWorkDirectory::getInfo(Json::Value&) { return notImplemented(); }
bool IWorkDirectory::getSpaceInfoByFileType(const Json::Value&, Json::Value&) { return notImplemented(); }
bool IWorkDirectory::getFileNumber(Json::Value&) { return notImplemented(); }
bool IWorkDirectory::getStorageInfoByFileType(const Json::Value&, Json::Value&) { return notImplemented(); }
bool IWorkDirectory::getSpecialVideoInfo(const char*, uint64_t&) { return notImplemented(); }

Component::IUnknown* IMediaFile::IFactory::create(const std::string&, const std::string&) { return nullptr; }
bool IMediaFile::open(const char*) { return notImplemented(); }
bool IMediaFile::close(const MediaFileInfo&) { return notImplemented(); }
bool IMediaFile::close() { return notImplemented(); }
bool IMediaFile::isOpened() { return notImplemented(); }
bool IMediaFile::create(const MediaFileInfo&) { return notImplemented(); }
bool IMediaFile::flush() { return notImplemented(); }
bool IMediaFile::read(Memory::CPacket&) { return notImplemented(); }
bool IMediaFile::write(const Memory::CPacket&) { return notImplemented(); }
bool IMediaFile::seekData(int32_t, uint32_t) { return notImplemented(); }
bool IMediaFile::seek(int32_t, uint32_t) { return notImplemented(); }
bool IMediaFile::getPosition(uint32_t&) { return notImplemented(); }
bool IMediaFile::getLength(uint32_t&) { return notImplemented(); }
bool IMediaFile::getInfo(Json::Value&) { return notImplemented(); }
bool IMediaFile::getFilePath(std::string&) { return notImplemented(); }
bool IMediaFile::seekByTime(const Infra::SystemTime&) { return notImplemented(); }
bool IMediaFile::getCurrentTime(Infra::SystemTime&) { return notImplemented(); }
bool IMediaFile::writeIndex(const char*, const Json::Value&) { return notImplemented(); }
bool IMediaFile::readIndex(const char*, unsigned, Json::Value&) { return notImplemented(); }
bool IMediaFile::insertIndex(int64_t, const char*, const Json::Value&) { return notImplemented(); }
bool IMediaFile::writeSummary(const char*, const Json::Value&) { return notImplemented(); }
bool IMediaFile::readSummary(const char*, unsigned, Json::Value&) { return notImplemented(); }
bool IMediaFile::writeEncodeSpec(const Memory::CPacket&) { return notImplemented(); }
bool IMediaFile::readEncodeSpec(Memory::CPacket&) { return notImplemented(); }

} // namespace Storage
} // namespace Zolva
