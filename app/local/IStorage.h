// Storage::IMediaFileFind ("MediaFileFind"),
// Storage::IStorageDeviceManager ("Storage::StorageDeviceManager"),
// Storage::IStorage ("Storage"), Storage::IDevStorage ("DevStorage"),
// Storage::IWorkDirectory ("WorkDirectory") and Storage::IMediaFile
// ("MediaFile").
//
// The device has no recordings and no disks: the finder finds nothing and
// the storage manager lists nothing; no component implements IStorage,
// IDevStorage, IWorkDirectory or IMediaFile.
// Operations that are not implemented set the last error 0x10030010 and
// answer false (the defaults below).
#pragma once

#include <cstdint>
#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"
#include "infra/infra3/SystemTime.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}
} // namespace Zolva

namespace Zolva {
namespace Storage {

// One channel's recording bitmap as getBitmap fills it: the bitmap is a
// zero-terminated text within its field.
struct BitmapRecord {
    int32_t channel;
    char bitmap[4092];
};
static_assert(sizeof(BitmapRecord) == 4096, "bitmap record layout");

// Accuracy codes of getBitmap.
enum BitmapAccuracy { accuracyDay = 0, accuracyFiveMinutes = 1 };

class IMediaFileFind : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        // The one-argument form answers no object on this device.
        virtual Component::IUnknown* create(int reserved) = 0;
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "MediaFileFind"; }

    virtual bool findFile(const Json::Value& condition);
    // found and infos are written only by a finder that finds something.
    virtual bool findNextFile(unsigned count, int& found, Json::Value& infos);
    virtual bool close();
    virtual bool getCount(unsigned& count);
    virtual bool setQueryResultOptions(const Json::Value& options);
};

class IStorageDeviceManager : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Storage::StorageDeviceManager"; }

    // The storage devices named (all of them for an empty name).
    virtual bool getDeviceInfos(const char* name, Json::Value& infos);

    // Other parts of the system name getDeviceInfos so.
    bool getDeviceInfo(const char* name, Json::Value& infos) { return getDeviceInfos(name, infos); }
};

// The device's storage as a whole.
class IStorage : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Storage"; }

    // targets: an array of the iSCSI targets, each with its text "Name".
    virtual bool getISCSITargetsAll(Json::Value& targets);
    // names: an array of the storage devices' names.
    virtual bool getDeviceNames(Json::Value& names);
    // info: the ports of one kind ("SATA", "USB"), with their number in
    // "Total".
    virtual bool getPortInfo(const char* type, Json::Value& info);
    // paths: an array of the recording directories' names (each the name
    // of an IWorkDirectory).
    virtual bool getDirectoryPaths(Json::Value& paths);

    typedef Infra::TFunction1<void, const Json::Value&> RecordInfoProc;

    virtual bool getGroupNames(Json::Value& names);
    virtual bool markFile(const std::string& fileName, bool flag);
    virtual bool getStreamUri(const std::string& fileName, std::string& uri);
    virtual bool testNAS(const Json::Value& nas);
    // records: one per element of the client's channel list (channels holds
    // its numbers only); recordCount: 0 on entry, then how many the
    // component filled.
    virtual bool getBitmap(const int32_t* channels, int channelCount, const char* startTime, const char* endTime,
                           int accuracy, BitmapRecord* records, int& recordCount);
    virtual bool getCaps(Json::Value& caps);
    virtual bool getDeviceAllInfo(Json::Value& info);
    virtual bool getNASServerStatus(const char* protocol, std::string& status);
    virtual bool getiSCSITargets(const char* address, int port, const char* userName, const char* password,
                                 Json::Value& targets);
    // The component calls `proc` with each record-information event until
    // the procedure is detached; each attach wants its own detach.
    virtual bool attachRecordInfo(int interval, int delay, const RecordInfoProc& proc);
    virtual bool detachRecordInfo(const RecordInfoProc& proc);
    virtual bool preciseMarkFile(const Json::Value& info, Json::Value& result);
    // list: the storage devices (each the name of an IDevStorage).
    virtual bool getDevStorageCollect(Json::Value& list);
};

// One entry of the partition layout formatDevice takes.
struct PartInfo {
    uint32_t fs;       // file-system type, 0 to 4
    uint32_t percent;  // 1 to 100
    uint32_t secPerClus;
    uint32_t revTotalCap;
    uint32_t reserved[4];
};
static_assert(sizeof(PartInfo) == 32, "partition layout entry");

// One storage device (disk), made by its name or by a number.
class IDevStorage : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create(const std::string& name) = 0;
        virtual Component::IUnknown* create(int pointer) = 0;
        // names: an array of the storage devices' names.
        virtual bool getCollect(Json::Value& names);
    };

    static const char* iid() { return "DevStorage"; }

    // info: the device with "Name", "PhysicNo" (integer), "Volume" (text)
    // and "Partitions" (objects with "Name").
    virtual bool getDeviceInfo(Json::Value& info);
    // The bad blocks of a partition.
    virtual bool getBadBlock(const char* partition, uint64_t& count);
    // Formats the partition `partition` with the file system `fileSystem`.
    virtual bool formatPartition(const char* partition, const char* fileSystem);
    // Takes the device out of service for removal.
    virtual bool eject();
    // values: an array of the disk's SMART attributes, objects with "ID",
    // "Current", "Worst", "Threshold", "Name", "Raw" and "Predict".
    virtual bool getSmartValue(Json::Value& values);

    virtual bool addPartition(const std::string& partition, int start, int total);
    virtual bool deletePartition(const std::string& partition);
    virtual bool standby(int minutes);
    virtual bool load();
    virtual bool setAsHotSpare(bool enable, bool global, const std::string& name);
    // parts: `count` entries.
    virtual bool formatDevice(const PartInfo* parts, unsigned count);
};

// The recording folder mounted at one path, made by that path.
class IWorkDirectory : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create(const std::string& mountPath) = 0;
    };

    static const char* iid() { return "WorkDirectory"; }

    // Puts the folder in the disk group `group` ("ReadWrite", "ReadOnly",
    // "Redundant", "Snapshot").
    virtual bool setGroup(const char* group);
    // The disk group the folder is in.
    virtual bool getGroup(std::string& group);
    // The earliest and latest recording times of the folder (of the files
    // of `type`; null: all).
    virtual bool getBoundTime(const char* type, Infra::SystemTime& start, Infra::SystemTime& end);
    // Whether recordings are written into this folder now.
    virtual bool isCurrent();
    // Whether the folder's disk reports an error.
    virtual bool isError();
    // The days of a month with recordings: bit d (1..31) of `days` for day
    // d; condition: "Channel", "Year", "Month", "Types", "Events".
    virtual bool getBitmapEx(const Json::Value& condition, uint32_t& days);

    // Re-reads the folder's time bounds of the files of `type`.
    virtual bool refreshTime(const char* type, const Infra::SystemTime& start, const Infra::SystemTime& end);
    virtual bool getBitmap(uint32_t& days, int year, int month, int channel, const std::string& type);
    virtual bool getPath(std::string& path);
    virtual bool clear();
    virtual bool getFreeSpace(uint64_t& bytes);
    virtual bool getTotalSpace(uint64_t& bytes);
    virtual bool getInfo(Json::Value& info);
    virtual bool getSpaceInfoByFileType(const Json::Value& params, Json::Value& info);
    // params: the response's "params", filled with the counts.
    virtual bool getFileNumber(Json::Value& params);
    virtual bool getStorageInfoByFileType(const Json::Value& params, Json::Value& info);
    virtual bool getSpecialVideoInfo(const char* type, uint64_t& bytes);
};

// Event codes of MediaFileInfo::events.
enum MediaFileEvent : char {
    eventAlarmLocal = 'A',
    eventVideoMotion = 'M',
    eventIntelliFrame = 'I',
    eventFaceDetection = 'F',
};

// What a new or finished file records; valid for the one call it is
// passed to.
struct MediaFileInfo {
    int32_t channel;
    Infra::SystemTime startTime;
    Infra::SystemTime endTime;
    const char* type;
    // Up to eight event codes, zero-terminated.
    const char* events;
    const char* workDirectory;
    // Bit 0 compressed, bit 1 redundant, bits 2 and 3 the record kind.
    uint32_t flags;
    uint32_t reserved[8];
};

// One recorded file, opened by its path, for reading its byte positions.
class IMediaFile : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
        // A file of `type` at `path`; none where the factory makes no such
        // file.
        virtual Component::IUnknown* create(const std::string& path, const std::string& type);
    };

    static const char* iid() { return "MediaFile"; }

    virtual bool open(const char* path);
    virtual bool close(const MediaFileInfo& info);
    virtual bool close();
    virtual bool isOpened();
    virtual bool create(const MediaFileInfo& info);
    virtual bool flush();
    // Fills `data` with the next bytes.
    virtual bool read(Memory::CPacket& data);
    virtual bool write(const Memory::CPacket& data);
    virtual bool seekData(int32_t offset, uint32_t from);
    virtual bool seek(int32_t offset, uint32_t from);
    virtual bool getPosition(uint32_t& position);
    virtual bool getLength(uint32_t& length);
    virtual bool getInfo(Json::Value& info);
    virtual bool getFilePath(std::string& path);
    // Moves to the first byte recorded at or after the time.
    virtual bool seekByTime(const Infra::SystemTime& time);
    virtual bool getCurrentTime(Infra::SystemTime& time);
    virtual bool writeIndex(const char* key, const Json::Value& index);
    virtual bool readIndex(const char* key, unsigned keyLength, Json::Value& index);
    virtual bool insertIndex(int64_t pts, const char* key, const Json::Value& index);
    virtual bool writeSummary(const char* key, const Json::Value& summary);
    virtual bool readSummary(const char* key, unsigned keyLength, Json::Value& summary);
    virtual bool writeEncodeSpec(const Memory::CPacket& data);
    virtual bool readEncodeSpec(Memory::CPacket& data);
};

} // namespace Storage
} // namespace Zolva
