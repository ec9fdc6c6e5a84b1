// 0xA4 sub-types 2, 6, 8 and 34: the recording disks, the backup devices,
// the storage summary and one disk's SMART values.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <json/value.h>

#include "app/local/IStorage.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/PackedTime.h"
#include "dvrip/src/compact/IQuerySysInfoCompact.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"
#include "infra/infra3/SystemTime.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Query {

namespace {

using Zolva2ProtocolCompact::IQuerySysInfoCompact;

constexpr size_t kSummarySize = 288;
constexpr size_t kDiskRecordSize = 48;
constexpr size_t kSummaryEntries = 32;
constexpr uint32_t kCompactDiskBuffer = 2048;
constexpr uint32_t kStorageRecord = 64;
constexpr int32_t kBackupCapacity = 10;
constexpr size_t kBackupRecord = 192;
constexpr size_t kSmartDiskRecord = 248;
constexpr size_t kSmartAttribute = 208;

auto timeKey(const Infra::SystemTime& t)
{
    return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

bool isZero(const Infra::SystemTime& t)
{
    return timeKey(t) == timeKey(Infra::SystemTime());
}

// Keeps the earliest and the latest of the times it is shown; a time not
// yet held is taken as it comes.
struct TimeBounds {
    Infra::SystemTime first;
    Infra::SystemTime last;

    void add(const Infra::SystemTime& start, const Infra::SystemTime& end)
    {
        if (isZero(first) || timeKey(start) < timeKey(first))
            first = start;
        if (isZero(last) || timeKey(end) > timeKey(last))
            last = end;
    }
};

bool isReportedDisk(const std::string& bus, const std::string& media)
{
    return ((bus == "SATA" || bus == "ESATA") && media == "DISK") || (bus == "MMC" && media == "FLASH") ||
           (bus == "RAID" && media == "RAID");
}

uint32_t physicalNumber(int64_t physicNo)
{
    if (physicNo >= 0 && physicNo < 16)
        return static_cast<uint32_t>(physicNo);
    if (physicNo >= 16 && physicNo <= 254)
        return static_cast<uint32_t>(physicNo) << 16;
    return 0;
}

Component::TComPtr<Storage::IWorkDirectory> workDirectory(const Json::Value& partition)
{
    const Json::Value& mount = Utils::jsonMember(partition, "MountOn");
    if (!mount.isString())
        return Component::TComPtr<Storage::IWorkDirectory>();
    return Component::getComponentInstance<Storage::IWorkDirectory>(mount.asString(), Component::localClassId,
                                                                    Component::emptyServerInfo);
}

// One disk record from the device's partitions; `bounds` and the byte
// sums collect the disk's recording times and sizes.
void diskRecord(const Json::Value& partitions, uint8_t* record, TimeBounds& bounds, uint64_t& total,
                uint64_t& free)
{
    std::memset(record, 0, kDiskRecordSize);
    for (Json::ArrayIndex p = 0; p < partitions.size(); ++p) {
        Component::TComPtr<Storage::IWorkDirectory> directory = workDirectory(partitions[p]);
        if (directory && directory->isCurrent()) {
            writeLE32(record + 4, 1);
            break;
        }
    }
    for (Json::ArrayIndex p = 0; p < partitions.size(); ++p) {
        const Json::Value& partition = partitions[p];
        free += Utils::jsonToUInt64(Utils::jsonMember(partition, "Remain"));
        total += Utils::jsonToUInt64(Utils::jsonMember(partition, "Total"));
        Component::TComPtr<Storage::IWorkDirectory> directory = workDirectory(partition);
        if (!directory) {
            DVRIP_ERROR("%s:%d[%s],11 !\n", __FILE__, __LINE__, "getDiskInfo");
            continue;
        }
        Infra::SystemTime start;
        Infra::SystemTime end;
        if (directory->getBoundTime(nullptr, start, end))
            bounds.add(start, end);
        if (directory->isError())
            writeLE32(record + 40, 1);
        std::string group;
        if (directory->getGroup(group)) {
            bool readOnly = group.compare(0, 8, "ReadOnly") == 0 && group.compare(0, 9, "ReadWrite") != 0;
            writeLE32(record, readOnly ? 1 : 0);
        } else {
            DVRIP_ERROR("%s:%d[%s],12 !\n", __FILE__, __LINE__, "getDiskInfo");
        }
    }
}

// A text member into a field of `size` bytes: at most size - 1
// characters, the rest zero; nothing unless the member is a string.
void putText(const Json::Value& object, const char* name, uint8_t* field, size_t size)
{
    const Json::Value& text = Utils::jsonMember(object, name);
    if (!text.isString())
        return;
    std::string value = text.asString();
    std::memcpy(field, value.data(), std::min(value.size(), size - 1));
}

// A signed-integer member; 0 for any other value.
int32_t signedMember(const Json::Value& object, const char* name)
{
    const Json::Value& value = Utils::jsonMember(object, name);
    return Utils::jsonIsSignedInt32(value) ? value.asInt() : 0;
}

Component::TComPtr<IQuerySysInfoCompact> sysInfoCompact(CmdsDVRInfo& op)
{
    return Component::getComponentInstance<IQuerySysInfoCompact>(op.loginSelection());
}

}  // namespace

int getDiskInfo(CmdsDVRInfo& op)
{
    Component::TComPtr<Storage::IStorageDeviceManager> manager =
        Component::getLocalInstance<Storage::IStorageDeviceManager>();
    if (!manager) {
        DVRIP_ERROR("%s:%d[%s],0 get IStorageDeviceManager is NULL!\n", __FILE__, __LINE__, "getDiskInfo");
        return -1;
    }
    Json::Value devices;
    if (!manager->getDeviceInfos("", devices) || !Utils::jsonIsArrayOrNull(devices)) {
        DVRIP_ERROR("%s:%d[%s],getDeviceInfos return false !\n", __FILE__, __LINE__, "getDiskInfo");
        return -1;
    }
    std::vector<uint8_t> data(kSummarySize, 0);
    uint8_t* summary = data.data();
    writeLE32(summary + 8, 255);
    uint32_t reported = 0;
    uint32_t totalMiB = 0;
    uint32_t freeMiB = 0;
    TimeBounds all;
    std::set<std::string> names;
    std::vector<uint8_t> records;
    for (Json::ArrayIndex i = 0; i < devices.size(); ++i) {
        const Json::Value& device = devices[i];
        const std::string name = Utils::jsonToText(Utils::jsonMember(device, "Name"));
        if (names.count(name) != 0) {
            DVRIP_ERROR("%s:%d[%s],4 0 !\n", __FILE__, __LINE__, "getDiskInfo");
            continue;
        }
        if (!isReportedDisk(Utils::jsonToText(Utils::jsonMember(device, "BUS")),
                            Utils::jsonToText(Utils::jsonMember(device, "Media")))) {
            DVRIP_ERROR("%s:%d[%s],5 !\n", __FILE__, __LINE__, "getDiskInfo");
            continue;
        }
        ++reported;
        names.insert(name);
        const Json::Value& partitions = Utils::jsonMember(device, "Partitions");
        if (!partitions.isArray() || partitions.empty() || !Utils::jsonHasMember(partitions[0], "Name")) {
            DVRIP_ERROR("%s:%d[%s],6 !\n", __FILE__, __LINE__, "getDiskInfo");
            continue;
        }
        uint8_t record[kDiskRecordSize];
        TimeBounds disk;
        uint64_t total = 0;
        uint64_t free = 0;
        diskRecord(partitions, record, disk, total, free);
        writeLE32(record + 8, 1);
        writeLE32(record + 12, packDvripTime(disk.first));
        writeLE32(record + 16, packDvripTime(disk.last));
        const uint32_t diskTotal = static_cast<uint32_t>(total / 1024 / 1024);
        const uint32_t diskFree = static_cast<uint32_t>(free / 1024 / 1024);
        writeLE32(record + 32, diskTotal);
        writeLE32(record + 36, diskFree);
        writeLE32(record + 44, physicalNumber(Utils::jsonToInt64(Utils::jsonMember(device, "PhysicNo"))));
        records.insert(records.end(), record, record + kDiskRecordSize);
        if (i < kSummaryEntries) {
            uint64_t sectors = total / 512;
            writeLE32(summary + 16 + 8 * i, static_cast<uint32_t>(sectors));
            writeLE32(summary + 20 + 8 * i, static_cast<uint32_t>(sectors >> 32));
        }
        // A disk without recordings leaves the device's bounds alone.
        if (!isZero(disk.first) || !isZero(disk.last))
            all.add(disk.first, disk.last);
        totalMiB += diskTotal;
        freeMiB += diskFree;
    }
    writeLE32(summary, reported);
    writeLE32(summary + 272, packDvripTime(all.first));
    writeLE32(summary + 276, packDvripTime(all.last));
    writeLE32(summary + 280, totalMiB);
    writeLE32(summary + 284, freeMiB);
    data.insert(data.end(), records.begin(), records.end());
    op.replyHead()[18] = 1;
    return op.appendReply(data.data(), static_cast<uint32_t>(data.size())) ? 0 : -1;
}

int onQueryDiskInfo(CmdsDVRInfo& op)
{
    Component::TComPtr<IQuerySysInfoCompact> compact = sysInfoCompact(op);
    if (!compact)
        return getDiskInfo(op);
    std::vector<uint8_t> buffer(kCompactDiskBuffer, 0);
    uint32_t length = kCompactDiskBuffer;
    int32_t count = 0;
    if (!compact->getDiskInfo(buffer.data(), length, count))
        return -1;
    uint8_t* head = op.replyHead();
    head[13] = static_cast<uint8_t>(count);
    head[18] = 1;
    return op.appendReply(buffer.data(), std::min(length, kCompactDiskBuffer)) ? 0 : -1;
}

int onQueryStorageInfo(CmdsDVRInfo& op)
{
    Component::TComPtr<IQuerySysInfoCompact> compact = sysInfoCompact(op);
    if (!compact)
        return getDiskInfo(op);
    uint8_t buffer[kStorageRecord] = {};
    uint32_t length = kStorageRecord;
    if (!compact->getStorageInfo(buffer, length))
        return -1;
    // The record has 64 bytes, whatever length the compact claims.
    return op.appendReply(buffer, std::min(length, kStorageRecord)) ? 0 : -1;
}

int onQueryBackupInfo(CmdsDVRInfo& op)
{
    Component::TComPtr<IQuerySysInfoCompact> compact = sysInfoCompact(op);
    if (!compact) {
        DVRIP_ERROR("%s::%s:%d Failed to get IQuerySysInfoCompact component!\n", __FILE__,
                    "Zolva::DVRIP::CmdsDVRInfo::onQueryBackupInfo", __LINE__);
        return -1;
    }
    std::vector<uint8_t> buffer(kBackupCapacity * kBackupRecord, 0);
    int32_t count = kBackupCapacity;
    uint8_t flag = 0;
    compact->getBackupInfo(buffer.data(), count, flag);
    // The buffer holds ten records, whatever count the compact reports.
    count = std::clamp(count, 0, kBackupCapacity);
    op.replyHead()[9] = flag;
    return op.appendReply(buffer.data(), static_cast<uint32_t>(count * kBackupRecord)) ? 0 : -1;
}

int onQueryDiskSmartInfo(CmdsDVRInfo& op)
{
    const int index = op.request()[12];
    Json::Value info;
    if (!CDVRIPConfigManager::instance()->getDeviceInfo(index, info) ||
        !Utils::jsonMember(info, "Name").isString()) {
        DVRIP_ERROR("%s::%s:%d Failed to get device info, index=%d!\n", __FILE__,
                    "Zolva::DVRIP::CmdsDVRInfo::onQueryDiskSmartInfo", __LINE__, index);
        return -1;
    }
    const std::string name = info["Name"].asString();
    Component::TComPtr<Storage::IDevStorage> device = Component::getComponentInstance<Storage::IDevStorage>(
        name, Component::localClassId, Component::emptyServerInfo);
    if (!device) {
        DVRIP_ERROR("%s::%s:%d Failed to get devStorage component, name=%s!\n", __FILE__,
                    "Zolva::DVRIP::CmdsDVRInfo::onQueryDiskSmartInfo", __LINE__, name.c_str());
        return -1;
    }
    Json::Value values;
    if (!device->getSmartValue(values) || !Utils::jsonIsArrayOrNull(values)) {
        DVRIP_ERROR("%s::%s:%d Failed to get smart value!\n", __FILE__,
                    "Zolva::DVRIP::CmdsDVRInfo::onQueryDiskSmartInfo", __LINE__);
        return -1;
    }
    std::vector<uint8_t> data(kSmartDiskRecord + kSmartAttribute * values.size(), 0);
    putText(info, "Module", &data[0], 32);
    putText(info, "SerialNo", &data[32], 32);
    putText(info, "Firmware", &data[64], 32);
    const Json::Value& state = Utils::jsonMember(info, "State");
    writeLE32(&data[112], state.isString() && state.asString() == "Error" ? 1 : 0);
    for (Json::ArrayIndex i = 0; i < values.size(); ++i) {
        const Json::Value& value = values[i];
        uint8_t* record = &data[kSmartDiskRecord + kSmartAttribute * i];
        record[0] = static_cast<uint8_t>(signedMember(value, "ID"));
        record[1] = static_cast<uint8_t>(signedMember(value, "Current"));
        record[2] = static_cast<uint8_t>(signedMember(value, "Worst"));
        record[3] = static_cast<uint8_t>(signedMember(value, "Threshold"));
        putText(value, "Name", record + 4, 64);
        putText(value, "Raw", record + 68, 8);
        writeLE32(record + 76, static_cast<uint32_t>(signedMember(value, "Predict")));
    }
    return op.appendReply(data.data(), static_cast<uint32_t>(data.size())) ? 0 : -1;
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
