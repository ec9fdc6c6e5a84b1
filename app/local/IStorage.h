// Storage::IMediaFileFind ("MediaFileFind"),
// Storage::IStorageDeviceManager ("Storage::StorageDeviceManager") and
// Storage::IStorage ("Storage").
//
// The device has no recordings and no disks: the finder finds nothing and
// the storage manager lists nothing; no component implements IStorage.
// Operations that are not implemented set the last error 0x10030010 and
// answer false (the defaults below).
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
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
};

} // namespace Storage
} // namespace Zolva
