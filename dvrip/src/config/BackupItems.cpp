#include "dvrip/src/config/BackupItems.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <json/value.h>

#include "app/local/IBackup.h"
#include "app/local/IStorage.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/config/DPStrParse.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/LogManager.h"
#include "dvrip/src/core/NameValue.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/StringProtocol.h"
#include "dvrip/src/config/TextHelpers.h"
#include "dvrip/src/record/RecordFiles.h"
#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"
#include "infra/infra3/Time.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

const NameValue kBackupFormats[] = {{"dav", 0}, {"asf", 1}, {"avi", 2}, {"mp4", 3}, {nullptr, 0}};
const NameValue kStorageMedia[] = {{"ZVFS", 0}, {"DISK", 1}, {"CDROM", 2}, {"FLASH", 1}, {nullptr, 0}};
const NameValue kStorageBus[] = {{"USB", 0}, {"SATA", 3}, {"ATA", 0}, {"ATA", 0}, {"ATA", 0}, {"ESATA", 4},
                                 {nullptr, 0}};

const TableSpec kBackupTables[] = {{"BackupCompact"}};
const FieldSpec kBackupFields[] = {Field::enumeration(0, 1, "BackupCompact.Format", kBackupFormats)};

// The item texts fill buffers of this many bytes, with their zero.
constexpr size_t kItemCapacity = 1024;

// The session that last started a task; only it may stop one.
std::atomic<int32_t> g_backupOwner{0};

int32_t sessionOf(const conn* c)
{
    return c != nullptr ? static_cast<int32_t>(c->ulConnSequenceFlag) : 0;
}

// Appends as much of the line as the item's buffer still holds.
void appendCut(std::string& text, const std::string& line)
{
    if (text.size() + 1 < kItemCapacity)
        text.append(line, 0, kItemCapacity - 1 - text.size());
}

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...)
{
    char line[kItemCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

// The storage devices: false without the manager or a list.
bool storageDevices(Json::Value& devices)
{
    Component::TComPtr<Storage::IStorageDeviceManager> storage =
        Component::getLocalInstance<Storage::IStorageDeviceManager>();
    if (!storage || !storage->getDeviceInfo("", devices) || !devices.isArray()) {
        DVRIP_ERROR("%s,%d,get IStorageDeviceManager is NULL!\n", __FILE__, __LINE__);
        return false;
    }
    return true;
}

// A device counts when its first partition has a name.
const Json::Value* partitionsOf(const Json::Value& device)
{
    const Json::Value& partitions = Utils::jsonMember(device, "Partitions");
    if (!partitions.isArray() || partitions.empty() || !Utils::jsonMember(partitions[0], "Name").isString())
        return nullptr;
    return &partitions;
}

// The folders of the work group "Backup" on local disks.
bool backupDirectories(Json::Value& list)
{
    list = Json::Value(Json::arrayValue);
    Component::TComPtr<Storage::IWorkGroup> group = Component::getComponentInstance<Storage::IWorkGroup>(
        std::string("Backup"), Component::localClassId, Component::emptyServerInfo);
    if (!group) {
        DVRIP_ERROR("%s,%d,get workGroupPtr is NULL!\n", __FILE__, __LINE__);
        return false;
    }
    Json::Value names;
    if (!group->getDirectories(names)) {
        DVRIP_ERROR("%s,%d,get getDirectories failed!\n", __FILE__, __LINE__);
        return false;
    }
    if (!names.isArray() || names.empty() || !names[0].isString()) {
        DVRIP_ERROR("%s,%d,dirList is invalid!\n", __FILE__, __LINE__);
        return false;
    }
    for (const Json::Value& name : names) {
        const std::string directory = textOf(name);
        Component::TComPtr<Storage::IWorkDirectory> folder = Component::getComponentInstance<Storage::IWorkDirectory>(
            directory, Component::localClassId, Component::emptyServerInfo);
        if (!folder) {
            DVRIP_ERROR("%s:%d, workDirPtr is NULL!\n", __FILE__, __LINE__);
            return false;
        }
        Json::Value info;
        if (!folder->getInfo(info)) {
            DVRIP_ERROR("%s:%d,getInfo is failed!", __FILE__, __LINE__);
            return false;
        }
        if (Utils::jsonGetString(info, "DiskMedia") == "Local")
            list.append(directory);
    }
    return !list.empty();
}

bool isBackupDirectory(const std::string& path, const Json::Value& list)
{
    for (const Json::Value& entry : list) {
        if (entry.isString() && entry.asString() == path)
            return true;
    }
    return false;
}

// "y-m-d-h-m-s" as "yyyy-MM-dd HH:mm:ss".
std::string conditionTime(const std::string& value)
{
    int n[6] = {};
    std::vector<std::string> parts = splitFields(value, "-", false);
    for (size_t i = 0; i < parts.size() && i < 6; ++i)
        n[i] = std::atoi(parts[i].c_str());
    return printed("%04d-%02d-%02d %02d:%02d:%02d", n[0], n[1], n[2], n[3], n[4], n[5]);
}

void applyAlarm(Json::Value& condition, int alarm)
{
    const char* flag = "Event";
    const char* event = "*";
    switch (alarm) {
    case 0: flag = "Timing"; break;
    case 1: event = "AlarmLocal"; break;
    case 2: event = "VideoMotion"; break;
    case 3: flag = "Card"; event = nullptr; break;
    case 5: event = "VideoAnalyse"; break;
    default: break;
    }
    condition["Flags"] = Json::Value(Json::arrayValue);
    condition["Flags"].append(flag);
    if (event == nullptr) {
        condition["Events"] = Json::Value();
    } else {
        condition["Events"] = Json::Value(Json::arrayValue);
        condition["Events"].append(event);
    }
}

void applyCondition(Json::Value& condition, const std::string& name, const std::string& value)
{
    auto is = [&](const char* key) { return name.compare(0, std::strlen(key), key) == 0; };
    const int number = std::atoi(value.c_str());
    if (is("Record.StreamType")) {
        static const char* const streams[] = {"Main", "Extra1", "Extra2", "Extra3"};
        if (number >= 0 && number < 4)
            condition["VideoStream"] = streams[number];
    } else if (is("Record.Alarm")) {
        applyAlarm(condition, number);
    } else if (is("Record.StartTime")) {
        condition["StartTime"] = conditionTime(value);
    } else if (is("Record.EndTime")) {
        condition["EndTime"] = conditionTime(value);
    } else if (is("Record.Type")) {
        if (number == 1 || number == 2) {
            condition["Types"] = Json::Value(Json::arrayValue);
            condition["Types"].append(number == 1 ? "dav" : "jpg");
        }
    } else if (is("Record.DriveNo")) {
        condition["Disk"] = number;
    } else if (is("Record.Cluster")) {
        condition["Cluster"] = number;
    } else if (is("Record.Hint")) {
        condition["Partition"] = number;
    }
}

// The task's description and the sources of its log entry; false when the
// storage manager, the finder or the configuration manager is missing.
bool backupTaskInfo(const Json::Value& conditions, const std::string& device, Json::Value& description,
                    Json::Value& logSources)
{
    Json::Value devices;
    if (!storageDevices(devices))
        return false;
    std::string target;
    for (const Json::Value& d : devices) {
        const Json::Value* partitions = partitionsOf(d);
        if (partitions == nullptr)
            continue;
        for (const Json::Value& p : *partitions) {
            const Json::Value& name = Utils::jsonMember(p, "Name");
            if (name.isString() && removeBlanks(name.asString()) == device)
                target = Utils::jsonGetString(p, "MountOn");
        }
    }
    Component::TComPtr<Storage::IMediaFileFind> finder =
        Component::createComponentObject<Storage::IMediaFileFind>(Component::ComSelChannelInfo());
    if (!finder) {
        DVRIP_ERROR("%s,%d,Component::createComponentObject<Storage::IMediaFileFind>(Component::ComSelChannelInfo()) "
                    "is failed!\n",
                    __FILE__, __LINE__);
        return false;
    }
    for (Json::ArrayIndex k = 0; k < conditions.size(); ++k) {
        const Json::Value& condition = conditions[k];
        Json::Value file;
        if (!locateRecordFile(*finder.get(), condition, "Zolva::DVRIP::CmdsConfigUpdate::GetBackupTaskInfo", file))
            continue;
        Json::Value source;
        source["Type"] = "Local";
        source["Path"] = Utils::jsonMember(file, "FilePath");
        description["Source"][k] = source;
        Json::Value logged;
        logged["File"] = Utils::jsonMember(file, "FilePath");
        logged["Channel"] = Utils::jsonToInt(Utils::jsonMember(condition, "Channel")) + 1;
        const Json::Value& stream = Utils::jsonMember(file, "VideoStream");
        logged["StreamType"] = stream.isNull() ? Json::Value("Main") : stream;
        logSources["Source"][k] = logged;
    }
    description["SourceMode"] = "Single";
    description["TargetMode"] = "Sync";
    description["Target"][0]["Type"] = "Local";
    description["Target"][0]["Path"] = target;
    CConfigAccess config("Zolva::DVRIP::CmdsConfigUpdate::GetBackupTaskInfo");
    if (!config)
        return false;
    Json::Value format;
    config.read("BackupCompact", format);
    description["Format"] = Utils::jsonMember(format, "Format");
    return true;
}

void writeBackupLog(F4Request& request, bool start, const Json::Value& logSources)
{
    CLogManager::LogInfo task;
    task.type = CLogManager::typeBackup;
    task.start = start;
    Json::Value& data = task.data;
    data["FileName"] = Json::Value(Json::arrayValue);
    data["Channel"] = Json::Value(Json::arrayValue);
    data["StreamType"] = Json::Value(Json::arrayValue);
    for (const Json::Value& source : Utils::jsonMember(logSources, "Source")) {
        data["FileName"].append(Utils::jsonMember(source, "File"));
        data["Channel"].append(Utils::jsonMember(source, "Channel"));
        data["StreamType"].append(Utils::jsonMember(source, "StreamType"));
    }
    data["timeType"] = Infra::CTime::getCurrentTime().format("yyyy-MM-dd HH:mm:ss");
    std::string user, address;
    if (CUserHelper* helper = request.operation.user()) {
        helper->getUserName(user);
        helper->getClientAddress(address);
    }
    data["User"] = user;
    data["IP"] = address;
    CLogManager::instance()->addTask(task);
}

// The connection's task, when the manager still has it.
Component::TComPtr<Storage::IBackupTask> currentTask(int32_t id,
                                                     Component::TComPtr<Storage::IBackupManager>& manager)
{
    Component::TComPtr<Storage::IBackupTask> task;
    manager = Component::getLocalInstance<Storage::IBackupManager>();
    if (id == -1 || !manager || !manager->getTask(id, task))
        return Component::TComPtr<Storage::IBackupTask>();
    return task;
}

}  // namespace

const RecordSpec kBackupFormatRecord{"BackupCfg", 512, kBackupTables, kBackupFields};

std::string removeBlanks(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

void parseBackupConditions(const std::string& request, Json::Value& conditions, std::string& device)
{
    conditions = Json::Value(Json::arrayValue);
    device.clear();
    // The request as the codec reads it: blanks are gone from names and
    // values.
    std::string normal;
    CDPStrParse(request).serialize(normal);
    std::vector<std::string> lines = splitFields(normal, "\r\n", true);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string name = GetRealValue(lines[i], 0);
        const std::string value = GetRealValue(lines[i], 1);
        if (name.compare(0, 10, "DeviceName") == 0) {
            device = value;
        } else if (name.compare(0, 14, "Record.Channel") == 0) {
            Json::Value condition(Json::objectValue);
            condition["Channel"] = std::atoi(value.c_str());
            conditions.append(condition);
        } else if (!conditions.empty()) {
            applyCondition(conditions[conditions.size() - 1], name, value);
        }
    }
}

int onQueryBackupDeviceList(F4Request& request)
{
    Json::Value directories;
    if (!backupDirectories(directories)) {
        DVRIP_ERROR("%s,%d,getBackupDirList failed!\n", __FILE__, __LINE__);
        return 1;
    }
    Json::Value devices;
    if (!storageDevices(devices))
        return 1;
    std::string text;
    int n = 0;
    for (const Json::Value& device : devices) {
        const Json::Value* partitions = partitionsOf(device);
        if (partitions == nullptr)
            continue;
        for (const Json::Value& p : *partitions) {
            const Json::Value& name = Utils::jsonMember(p, "Name");
            const Json::Value& mount = Utils::jsonMember(p, "MountOn");
            if (!name.isString() || !mount.isString() || !isBackupDirectory(mount.asString(), directories))
                continue;
            appendCut(text, printed("DeviceName[%d]:%s\r\n", n, removeBlanks(name.asString()).c_str()));
            ++n;
        }
    }
    request.itemText = text;
    return n > 0 ? 0 : 1;
}

int onQueryBackupDeviceInfo(F4Request& request)
{
    const std::string wanted = f4Value(request.whole, "DeviceName:");
    Json::Value devices;
    if (!storageDevices(devices))
        return 1;
    std::string text;
    bool found = false;
    for (const Json::Value& device : devices) {
        const Json::Value* partitions = partitionsOf(device);
        if (partitions == nullptr)
            continue;
        for (const Json::Value& p : *partitions) {
            const Json::Value& name = Utils::jsonMember(p, "Name");
            if (!name.isString())
                continue;
            const int media = NameValueIndexByName(kStorageMedia, Utils::jsonGetString(device, "Media").c_str());
            if (removeBlanks(name.asString()) == wanted && media >= 0) {
                // A bus outside the table is reported as 0, as USB and ATA are.
                const int bus = NameValueIndexByName(kStorageBus, Utils::jsonGetString(device, "BUS").c_str());
                int busNumber = bus >= 0 ? kStorageBus[bus].value : 0;
                appendCut(text, printed("type:%d\r\n", kStorageMedia[media].value));
                appendCut(text, printed("bus:%d\r\n", busNumber == 4 ? 3 : busNumber));
                appendCut(text, printed("capability:%" PRIu64 "\r\n",
                                        Utils::jsonToWidth(Utils::jsonMember(p, "Total"), 64) / 1024));
                appendCut(text, printed("remain:%" PRIu64 "\r\n",
                                        Utils::jsonToWidth(Utils::jsonMember(p, "Remain"), 64) / 1024));
                appendCut(text, printed("directory:%s\r\n", Utils::jsonGetString(p, "MountOn").c_str()));
                found = true;
            }
            // Once found, each device is looked at up to its next named
            // partition.
            if (found)
                break;
        }
    }
    request.itemText = text;
    return found ? 0 : 1;
}

int onStartBackup(F4Request& request)
{
    Component::TComPtr<Storage::IBackupManager> manager;
    int32_t& id = request.operation.backupTask();
    Component::TComPtr<Storage::IBackupTask> running = currentTask(id, manager);
    if (!manager) {
        DVRIP_WARN("%s,%d,BackupTask or BackupManager is NULL!\n", __FILE__, __LINE__);
        return 1;
    }
    int32_t state = -1;
    if (running && running->getState(state) && state == Storage::IBackupTask::stateRunning) {
        DVRIP_WARN("%s,%d,BackupTask is runing!\n", __FILE__, __LINE__);
        return 1;
    }
    Json::Value conditions, description, logSources;
    std::string device;
    parseBackupConditions(request.whole, conditions, device);
    if (!backupTaskInfo(conditions, device, description, logSources)) {
        DVRIP_WARN("%s,%d,GetBackupTaskInfo failed!\n", __FILE__, __LINE__);
        return 1;
    }
    Component::TComPtr<Storage::IBackupTask> task =
        Component::createComponentObject<Storage::IBackupTask>(Component::localClassId, Component::emptyServerInfo);
    if (!task) {
        DVRIP_WARN("%s,%d,BackupTask is NULL!\n", __FILE__, __LINE__);
        return 1;
    }
    if (task->setDescription(description) && task->getID(id) && manager->startTask(id)) {
        g_backupOwner = sessionOf(request.operation.connection());
        writeBackupLog(request, true, logSources);
        return 0;
    }
    id = -1;
    DVRIP_WARN("%s,%d, BackupTask start failed!\n", __FILE__, __LINE__);
    return 1;
}

int onStopBackup(F4Request& request)
{
    if (g_backupOwner != sessionOf(request.operation.connection())) {
        DVRIP_WARN("%s:%d, Have no auth to stop backup task!\n", __FILE__, __LINE__);
        return 1;
    }
    int32_t& id = request.operation.backupTask();
    Component::TComPtr<Storage::IBackupManager> manager;
    Component::TComPtr<Storage::IBackupTask> task = currentTask(id, manager);
    if (!task) {
        DVRIP_WARN("%s,%d,BackupManager or BackupTask is NULL!\n", __FILE__, __LINE__);
        return 1;
    }
    if (task->stop() && manager->releaseTask(id)) {
        id = -1;
        return 0;
    }
    DVRIP_WARN("%s,%d,BackupTask stop failed!\n", __FILE__, __LINE__);
    return 1;
}

int onQueryBackupProgress(F4Request& request)
{
    Component::TComPtr<Storage::IBackupManager> manager;
    Component::TComPtr<Storage::IBackupTask> task = currentTask(request.operation.backupTask(), manager);
    if (!task) {
        DVRIP_ERROR("%s,%d, QueryBackupProgress failed!\n", __FILE__, __LINE__);
        return 1;
    }
    int32_t state = -1;
    uint64_t total = 0, done = 0;
    task->getState(state);
    task->getTotalSize(total);
    task->getDoneSize(done);
    if (done > total) {
        DVRIP_ERROR("%s:%d,%s is failed!\n", __FILE__, __LINE__, "Zolva::DVRIP::CmdsConfigUpdate::QueryBackupProgress");
        return 1;
    }
    const uint32_t remain = static_cast<uint32_t>((total - done) / 1024);
    const uint32_t capability = static_cast<uint32_t>(total / 1024);
    std::string text;
    int result = 1;
    switch (state) {
    case Storage::IBackupTask::stateRunning:
    case Storage::IBackupTask::stateWaiting:
        text = printed("Remain:%u\r\nCapability:%u\r\n", remain, capability);
        result = 0;
        break;
    case Storage::IBackupTask::stateFailed:
    case Storage::IBackupTask::stateAborted:
    case -1:
        text = "Remain:0\r\nCapability:0\r\n";
        break;
    case Storage::IBackupTask::stateFinished:
        text = printed("Remain:0\r\nCapability:%u\r\n", capability);
        result = 0;
        break;
    default:
        break;
    }
    request.itemText = text;
    return result;
}

int onFormatBackupDevice(F4Request&)
{
    DVRIP_WARN("FormatBackupDevice  is not support!\n");
    return 1;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
