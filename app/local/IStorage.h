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

namespace Json {
class Value;
}

namespace Zolva {
namespace Infra {
struct SystemTime;
}

namespace Storage {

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

// The device's storage; only the operations that callers here use are
// declared.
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
};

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
};

// One recorded file, opened by its path, for reading its byte positions.
class IMediaFile : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "MediaFile"; }

    virtual bool open(const char* path);
    virtual bool close();
    // Moves to the first byte recorded at or after the time.
    virtual bool seekByTime(const Infra::SystemTime& time);
    virtual bool getPosition(uint32_t& position);
};

} // namespace Storage
} // namespace Zolva
