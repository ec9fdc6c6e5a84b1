#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/WorkSheets.h"

#include <string>

#include <json/value.h>

#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/EventRecords.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

constexpr int kSections = 6;
constexpr uint32_t kSectionSize = 28;
constexpr uint32_t kDaySize = kSections * kSectionSize;

// The record-type bits of the recording schedule: bit `text` of a section
// text's mask is bit `record` of the record's; other bits are dropped.
struct MaskBit {
    uint8_t text;
    uint8_t record;
};
constexpr MaskBit kRecordTypeBits[] = {{0, 2}, {1, 0}, {2, 1}, {16, 18}, {17, 16}, {18, 17}};

int32_t recordTypes(int32_t mask, bool toRecord)
{
    uint32_t in = static_cast<uint32_t>(mask);
    uint32_t out = 0;
    for (const MaskBit& b : kRecordTypeBits) {
        uint8_t from = toRecord ? b.text : b.record;
        uint8_t to = toRecord ? b.record : b.text;
        if ((in >> from) & 1u)
            out |= 1u << to;
    }
    return static_cast<int32_t>(out);
}

// One day: "TimeSection"[d][0..5] <-> six sections.
bool day(FieldContext& c, bool recording)
{
    for (int s = 0; s < kSections; ++s) {
        int32_t n[7];
        if (c.toRecord) {
            const Json::Value& text = Utils::jsonIndex(Utils::jsonPath(c.tables, c.path), s);
            parseTimeSection(text.isString() ? text.asCString() : "", n);
            if (recording)
                n[0] = recordTypes(n[0], true);
            for (int k = 0; k < 7; ++k)
                writeLE32(c.out + kSectionSize * s + 4 * k, static_cast<uint32_t>(n[k]));
            continue;
        }
        for (int k = 0; k < 7; ++k)
            n[k] = static_cast<int32_t>(readLE32(c.in + kSectionSize * s + 4 * k));
        if (recording)
            n[0] = recordTypes(n[0], false);
        if (!writeTables(c, c.path + "[" + std::to_string(s) + "]", Json::Value(formatTimeSection(n))))
            return false;
    }
    return true;
}

bool eventDay(FieldContext& c)
{
    return day(c, false);
}

bool recordingDay(FieldContext& c)
{
    return day(c, true);
}

enum class Bound : uint8_t {
    recording,    // the channels; a query answers the channel
    alarmInputs,  // the alarm inputs (all: one per channel); a query answers the input
    channels,     // the channels
    alarmIns,     // the alarm component's inputs
    device,       // one schedule
};

struct SheetRow {
    int kind;
    const RecordSpec* spec;
    Bound bound;
};

}  // namespace

// One schedule: seven days of sections from offset 4.
#define VL_SHEET(var, name, table, path, dayHook, stride)                                                      \
    const TableSpec var##Tables[] = {{table}};                                                                 \
    const FieldSpec var##Fields[] = {Field::repeat(Field::hook(4, kDaySize, path "[{i}]", dayHook), 7, kDaySize)}; \
    const RecordSpec var{name, kWorkSheetSize, var##Tables, var##Fields, stride};

VL_SHEET(kRecWorkSheet, "RecWorkSheet", "Record", "Record[{ch}].TimeSection", &recordingDay, kWorkSheetSize)
VL_SHEET(kAlarmWorkSheet, "AlarmWorkSheet", "Alarm", "Alarm[{ch}].EventHandler.TimeSection", &eventDay,
         kWorkSheetSize)
VL_SHEET(kNetAlarmWorkSheet, "NetAlarmWorkSheet", "NetAlarm", "NetAlarm[{ch}].EventHandler.TimeSection", &eventDay,
         kWorkSheetSize)
VL_SHEET(kMDWorkSheet, "MDWorkSheet", "MotionDetect", "MotionDetect[{ch}].EventHandler.TimeSection", &eventDay,
         kWorkSheetSize)
VL_SHEET(kBDWorkSheet, "BDWorkSheet", "BlindDetect", "BlindDetect[{ch}].EventHandler.TimeSection", &eventDay,
         kWorkSheetSize)
VL_SHEET(kLSWorkSheet, "LSWorkSheet", "LossDetect", "LossDetect[{ch}].EventHandler.TimeSection", &eventDay,
         kWorkSheetSize)
VL_SHEET(kStorageNotExistWorkSheet, "StorageNotExistWorkSheet", "StorageNotExist",
         "StorageNotExist.EventHandler.TimeSection", &eventDay, 0)
VL_SHEET(kStorageFailureWorkSheet, "StorageFailureWorkSheet", "StorageFailure",
         "StorageFailure.EventHandler.TimeSection", &eventDay, 0)
VL_SHEET(kStorageLowSpaceWorkSheet, "StorageLowSpaceWorkSheet", "StorageLowSpace",
         "StorageLowSpace.EventHandler.TimeSection", &eventDay, 0)
VL_SHEET(kInfraredAlarmWorkSheet, "InfraredAlarmWorkSheet", "ExAlarm", "ExAlarm[{ch}].EventHandler.TimeSection",
         &eventDay, kWorkSheetSize)

#undef VL_SHEET

namespace {

const SheetRow kSheets[] = {
    {1, &kRecWorkSheet, Bound::recording},
    {2, &kAlarmWorkSheet, Bound::alarmInputs},
    {3, &kNetAlarmWorkSheet, Bound::alarmInputs},
    {4, &kMDWorkSheet, Bound::channels},
    {5, &kBDWorkSheet, Bound::channels},
    {6, &kLSWorkSheet, Bound::channels},
    {7, &kStorageNotExistWorkSheet, Bound::device},
    {8, &kStorageFailureWorkSheet, Bound::device},
    {9, &kStorageLowSpaceWorkSheet, Bound::device},
    {13, &kInfraredAlarmWorkSheet, Bound::alarmIns},
};

const SheetRow* findSheet(int kind)
{
    for (const SheetRow& row : kSheets) {
        if (row.kind == kind)
            return &row;
    }
    return nullptr;
}

// The alarm-in count; false (logged) without the alarm component.
bool alarmIns(int& count, const char* direction)
{
    if (alarmInputsOfComponent(count))
        return true;
    DVRIP_ERROR("%s::%s:%d Failed to get alarm component!\n", __FILE__,
                (std::string("Zolva::DVRIP::CDVRIPConfigManager::") + direction + "InfraredAlarmWorkSheet").c_str(),
                __LINE__);
    return false;
}

}  // namespace

const RecordSpec* workSheetRecord(int kind)
{
    const SheetRow* row = findSheet(kind);
    return row ? row->spec : nullptr;
}

bool workSheetNumbered(int kind)
{
    const SheetRow* row = findSheet(kind);
    return row != nullptr && row->bound != Bound::device;
}

int workSheetRecordsForAll(int kind)
{
    const SheetRow* row = findSheet(kind);
    if (row == nullptr)
        return 0;
    int count = 0;
    switch (row->bound) {
    case Bound::device:
        return 1;
    case Bound::alarmIns:
        alarmInputsOfComponent(count);
        return count;
    default:
        return channelCount();
    }
}

int getWorkSheet(int kind, uint8_t* record, int number)
{
    const SheetRow* row = findSheet(kind);
    if (row == nullptr || record == nullptr)
        return 1;
    CDVRIPConfigManager& converter = *CDVRIPConfigManager::instance();
    if (row->bound == Bound::device) {
        if (converter.getRecord(*row->spec, record, kWorkSheetSize) != 0)
            return 1;
        writeLE32(record, 0);
        return 0;
    }
    if (number < 0)
        return 1;
    int limit = 0;
    switch (row->bound) {
    case Bound::recording:
        if (number >= channelCount())
            return 1;
        break;
    case Bound::alarmInputs:
        limit = getAlarmInCount();
        break;
    case Bound::channels:
        limit = channelCount();
        break;
    case Bound::alarmIns:
        if (!alarmIns(limit, "get"))
            return 1;
        break;
    case Bound::device:
        break;
    }
    if (row->bound != Bound::recording && number >= limit)
        return 0;
    if (converter.getRecord(*row->spec, record, kWorkSheetSize, number, number + 1) != 0)
        return 1;
    if (row->bound == Bound::recording || row->bound == Bound::alarmInputs)
        writeLE32(record, static_cast<uint32_t>(number));
    return 0;
}

int setWorkSheet(int kind, const uint8_t* records, size_t length, int number)
{
    const SheetRow* row = findSheet(kind);
    if (row == nullptr || records == nullptr)
        return 1;
    CDVRIPConfigManager& converter = *CDVRIPConfigManager::instance();
    if (row->bound == Bound::device)
        return converter.setRecord(*row->spec, records, length);
    if (number < -1)
        return 1;
    int limit = channelCount();
    int all = limit;
    int beyond = kValidateFailed;
    if (row->bound == Bound::alarmInputs) {
        limit = getAlarmInCount();
        beyond = 1;
    } else if (row->bound == Bound::alarmIns) {
        if (!alarmIns(limit, "set"))
            return 1;
        all = limit;
    }
    if (number >= limit) {
        DVRIP_TRACE("%s(%d)--work sheet %d of kind %d is beyond its %d\n", __FILE__, __LINE__, number, kind, limit);
        return beyond;
    }
    if (number == -1)
        return converter.setRecord(*row->spec, records, length, -1, all);
    return converter.setRecord(*row->spec, records, length, number, number + 1);
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
