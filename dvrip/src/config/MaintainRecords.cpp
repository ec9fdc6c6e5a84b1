#include "dvrip/src/config/MaintainRecords.h"

#include <algorithm>

#include <json/value.h>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/DeviceQueries.h"
#include "dvrip/src/config/RecordEngine.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

// "AutoRebootDay" (-1 never, 7 every day, 0..6 Sunday..Saturday) and the
// DVRIP day code; both directions take the first matching row.
struct DayRow {
    int32_t json;
    uint8_t code;
};
const DayRow kDays[] = {{-1, 0}, {7, 1}, {0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 8}};

bool rebootDay(FieldContext& c)
{
    if (c.toRecord) {
        int32_t day = static_cast<int32_t>(Utils::jsonToWidth(Utils::jsonPath(c.tables, c.path), 32));
        c.out[0] = 0;
        for (const DayRow& row : kDays) {
            if (row.json == day) {
                c.out[0] = row.code;
                break;
            }
        }
        return true;
    }
    int32_t day = -1;
    for (const DayRow& row : kDays) {
        if (row.code == c.in[0]) {
            day = row.json;
            break;
        }
    }
    Json::Value* target = Utils::jsonPathToWrite(*c.writable, c.path);
    if (target == nullptr)
        return false;
    *target = Json::Value(static_cast<Json::Int>(day));
    return true;
}

// A query reports the shorter of the device's hold time and the shortest of
// the storage groups'; a change sets the device's alone.
bool fileHoldTime(FieldContext& c)
{
    if (c.toRecord) {
        uint32_t hold = static_cast<uint32_t>(Utils::jsonToWidth(Utils::jsonPath(c.tables, c.path), 32));
        int32_t shortest = 0;
        if (shortestFileHoldTime(Utils::jsonMember(c.tables, "StorageGroup"), shortest))
            hold = std::min(hold, static_cast<uint32_t>(shortest));
        c.out[0] = static_cast<uint8_t>(hold);
        return true;
    }
    Json::Value* target = Utils::jsonPathToWrite(*c.writable, c.path);
    if (target == nullptr)
        return false;
    *target = Json::Value(static_cast<Json::UInt>(c.in[0]));
    return true;
}

// A failed read of "StorageGlobal" does not fail a query (its byte stays as
// the caller gave it), but fails a change after "AutoMaintain" is written.
// "StorageGroup" is only read, by the hold-time limit.
const TableSpec kAutoMaintainTables[] = {
    {"AutoMaintain"},
    {"StorageGlobal", tableOptionalGet},
    {"StorageGroup", tableOptional | tableReadOnly},
};

// Bytes 0..7 and 11..23 are not converted.
const FieldSpec kAutoMaintainFields[] = {
    Field::hook(8, 1, "AutoMaintain.AutoRebootDay", rebootDay),
    Field::u8(9, "AutoMaintain.AutoRebootHour"),
    Field::hook(10, 1, "StorageGlobal.FileHoldTime", fileHoldTime),
};

const TableSpec kMachineTables[] = {{"General"}};

// A query leaves the bytes of an absent member; bytes 128..255 are not
// converted.
const FieldSpec kMachineFields[] = {
    Field::text(0, 64, "General.MachineName", fieldGetIfPresent),
    Field::text(64, 64, "General.MachineAddress", fieldGetIfPresent),
};

const TableSpec kOsdTitleTables[] = {{"CustomTitle"}};

const FieldSpec kOsdTitleFields[] = {
    Field::colour(0, "CustomTitle.FrontColor"),
    Field::colour(4, "CustomTitle.BackColor"),
    Field::repeat(Field::u32(8, "CustomTitle.Rect[{i}]", fieldSignedJson), 4, 4),
    Field::boolean(24, 4, "CustomTitle.PreviewBlend"),
    Field::boolean(28, 4, "CustomTitle.EncodeBlend"),
    Field::text(32, 64, "CustomTitle.Text"),
};

}  // namespace

const RecordSpec kAutoMaintainRecord{"AutoMaintainConfig", 24, kAutoMaintainTables, kAutoMaintainFields};
const RecordSpec kMachineRecord{"MachineConfig", 256, kMachineTables, kMachineFields};
const RecordSpec kOsdTitleRecord{"OSDConfigTitle", 96, kOsdTitleTables, kOsdTitleFields};

}  // namespace Config

int CDVRIPConfigManager::getAutoMaintainConfig(uint8_t* record, size_t length)
{
    return getRecord(Config::kAutoMaintainRecord, record, length);
}

int CDVRIPConfigManager::setAutoMaintainConfig(const uint8_t* record, size_t length)
{
    return setRecord(Config::kAutoMaintainRecord, record, length);
}

int CDVRIPConfigManager::getMachineConfig(uint8_t* record, size_t length)
{
    return getRecord(Config::kMachineRecord, record, length);
}

int CDVRIPConfigManager::setMachineConfig(const uint8_t* record, size_t length)
{
    return setRecord(Config::kMachineRecord, record, length);
}

namespace {

using Config::kOsdFirstTitle;
using Config::kOsdRecordSize;
using Config::kOsdTitleCount;

// The start of a custom-title call: the channels it covers (all N records
// for -1, else one) and the stored "VideoWidget". False for a channel
// outside -1..N-1, a buffer shorter than the records or a failed read.
bool osdStart(const void* buffer, size_t length, int channel, CConfigAccess& access, Json::Value& widgets,
              int& first, int& count)
{
    int n = CDVRIPMagicBox::instance()->getChannelCount();
    if (buffer == nullptr || channel < -1 || channel > n - 1)
        return false;
    first = channel == -1 ? 0 : channel;
    count = channel == -1 ? n : 1;
    if (static_cast<uint64_t>(count) * kOsdRecordSize > length)
        return false;
    return access && access.read("VideoWidget", widgets);
}

// The titles an entry has, at most eight; an entry without "CustomTitle"
// leaves its record as it is.
void titlesToRecord(const Json::Value& entry, uint8_t* record)
{
    const Json::Value& titles = Utils::jsonMember(entry, "CustomTitle");
    Json::ArrayIndex count = titles.isArray() ? std::min<Json::ArrayIndex>(titles.size(), kOsdTitleCount) : 0;
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        Json::Value tables(Json::objectValue);
        tables["CustomTitle"] = titles[i];
        Config::recordFromTables(Config::kOsdTitleRecord, tables, record + kOsdFirstTitle + i * 96, 96, 0, 0);
    }
}

// All eight titles, each into the title object already stored.
bool titlesFromRecord(const uint8_t* record, Json::Value& entry)
{
    Json::Value* titles = Utils::jsonMemberToWrite(entry, "CustomTitle");
    if (titles == nullptr)
        return false;
    for (uint32_t i = 0; i < kOsdTitleCount; ++i) {
        Json::Value* title = Utils::jsonIndexToWrite(*titles, i);
        if (title == nullptr)
            return false;
        Json::Value tables(Json::objectValue);
        tables["CustomTitle"].swap(*title);
        bool ok = Config::recordToTables(Config::kOsdTitleRecord, record + kOsdFirstTitle + i * 96, 96, tables, 0,
                                         0) == 0;
        title->swap(tables["CustomTitle"]);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

int CDVRIPConfigManager::getOSDConfig(uint8_t* buffer, size_t length, int channel)
{
    static const char* const kOperation = "Zolva::DVRIP::CDVRIPConfigManager::getOSDConfig";
    CConfigAccess access(kOperation);
    Json::Value widgets;
    int first = 0;
    int count = 0;
    if (!osdStart(buffer, length, channel, access, widgets, first, count))
        return 1;
    if (!Utils::jsonIsArrayOrNull(widgets)) {
        DVRIP_ERROR("%s::%s:%d is failed!\n", __FILE__, kOperation, __LINE__);
        return 1;
    }
    // Only the channels the table has; the others keep the caller's bytes.
    const int size = static_cast<int>(widgets.size());
    if (channel == -1)
        count = std::min(count, size);
    else if (channel >= size)
        count = 0;
    for (int k = 0; k < count; ++k)
        titlesToRecord(widgets[first + k], buffer + static_cast<size_t>(k) * kOsdRecordSize);
    return 0;
}

int CDVRIPConfigManager::setOSDConfig(const uint8_t* buffer, size_t length, int channel)
{
    static const char* const kOperation = "Zolva::DVRIP::CDVRIPConfigManager::setOSDConfig";
    CConfigAccess access(kOperation);
    Json::Value widgets;
    int first = 0;
    int count = 0;
    if (!osdStart(buffer, length, channel, access, widgets, first, count))
        return 1;
    // Every record converts before the table is written, so a refused one
    // leaves the stored table whole.
    for (int k = 0; k < count; ++k) {
        Json::Value* entry = Utils::jsonIndexToWrite(widgets, first + k);
        if (entry == nullptr || !titlesFromRecord(buffer + static_cast<size_t>(k) * kOsdRecordSize, *entry)) {
            DVRIP_ERROR("%s::%s:%d is failed!\n", __FILE__, kOperation, __LINE__);
            return 1;
        }
    }
    access.write("VideoWidget", widgets);
    return access.result();
}

}  // namespace DVRIP
}  // namespace Zolva
