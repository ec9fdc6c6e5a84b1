// Storage::IWorkGroup ("Storage::WorkGroup"), Storage::IBackupManager
// ("Storage::BackupManager") and Storage::IBackupTask
// ("Storage::BackupTask"): the disk groups of the recording folders and the
// copying of recorded files to a backup device.
//
// No component implements them on this device: every operation sets the
// last error 0x10030010 and answers false (the defaults below).
#pragma once

#include <cstdint>
#include <string>

#include "infra/component/ComPtr.h"
#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Storage {

// One disk group ("Backup", "ReadWrite" ...), made by its name.
class IWorkGroup : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create(const std::string& name) = 0;
    };

    static const char* iid() { return "Storage::WorkGroup"; }

    // names: an array of the group's folders (each the name of an
    // IWorkDirectory).
    virtual bool getDirectories(Json::Value& names);
};

// One copy of recorded files to a target, made empty and described before
// the manager starts it.
class IBackupTask : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Storage::BackupTask"; }

    // States that getState reports.
    enum State { stateRunning = 2, stateFinished = 3, stateFailed = 4, stateAborted = 5, stateWaiting = 6 };

    // description: "Source" (files), "SourceMode", "TargetMode", "Target"
    // (the device's folder) and "Format" (the file format).
    virtual bool setDescription(const Json::Value& description);
    virtual bool getID(int32_t& id);
    virtual bool stop();
    virtual bool getState(int32_t& state);
    // Bytes to copy and bytes copied.
    virtual bool getTotalSize(uint64_t& bytes);
    virtual bool getDoneSize(uint64_t& bytes);
};

// The tasks of the device by their id.
class IBackupManager : public Component::IUnknown
{
public:
    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Storage::BackupManager"; }

    // task: the task of that id (true with an empty pointer when there is
    // none any more).
    virtual bool getTask(int32_t id, Component::TComPtr<IBackupTask>& task);
    virtual bool startTask(int32_t id);
    // Forgets a stopped task.
    virtual bool releaseTask(int32_t id);
};

} // namespace Storage
} // namespace Zolva
