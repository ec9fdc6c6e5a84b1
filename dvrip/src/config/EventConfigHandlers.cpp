#include "dvrip/src/config/EventConfigHandlers.h"

#include <vector>

#include <json/value.h>

#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/EventRecords.h"
#include "dvrip/src/config/WorkSheets.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

// Per-channel and per-input kinds always answer this many records.
constexpr int kQueryEntries = 16;
// Nor does a change take more.
constexpr uint32_t kMaxChangeEntries = 16;
// Records of alarm-in beyond this are more than a reply packet holds.
constexpr uint64_t kMaxReplyBytes = 16u << 20;

constexpr char kQueryOperation[] = "Zolva::DVRIP::CmdsConfigUpdate::OnQueryEventCfg";
constexpr char kChangeOperation[] = "Zolva::DVRIP::CmdsConfigUpdate::OnModEventCfg";

enum class EventQuery : uint8_t {
    entries,   // kQueryEntries records of the kind's table, through getEventEntry
    single,    // one record through the converter
    alarmIns,  // one record per input of the alarm component
};

enum class EventChange : uint8_t {
    refused,      // 4
    exact,        // exactly one record
    upToSixteen,  // the whole records of the extension, at most 16
    alarmInputs,  // at least one record per alarm input, all of them converted
    alarmIns,     // the same for the inputs of the alarm component
};

enum class EntryLimit : uint8_t { channels, alarmInputs };

struct EventKind {
    uint8_t kind;
    const RecordSpec* record;
    EventQuery query;
    EventChange change;
    EntryLimit limit = EntryLimit::channels;
    int shortResult = 4;  // a change shorter than the alarm inputs' records
    // The record offset of the index word that a query writes even when
    // the entry's conversion stopped before its block (0: none).
    uint32_t indexAlways = 0;
};

const EventKind kEventKinds[] = {
    {1, &kAlarmRecord, EventQuery::entries, EventChange::alarmInputs, EntryLimit::alarmInputs, -1, 204},
    {2, &kNetAlarmRecord, EventQuery::entries, EventChange::alarmInputs, EntryLimit::alarmInputs, 4, 204},
    {3, &kAlarmDecoderRecord, EventQuery::single, EventChange::refused},
    {4, &kMotionRecord, EventQuery::entries, EventChange::upToSixteen},
    {5, &kBlindRecord, EventQuery::entries, EventChange::upToSixteen},
    {6, &kLossRecord, EventQuery::entries, EventChange::upToSixteen},
    {7, &kStorageNotExistRecord, EventQuery::single, EventChange::exact},
    {8, &kStorageFailureRecord, EventQuery::single, EventChange::exact},
    {9, &kStorageLowSpaceRecord, EventQuery::single, EventChange::exact},
    {10, &kNetAbortRecord, EventQuery::single, EventChange::exact},
    {12, &kInfraredAlarmRecord, EventQuery::alarmIns, EventChange::alarmIns},
    {17, &kIPConflictRecord, EventQuery::single, EventChange::exact},
};

const EventKind* findKind(uint8_t kind)
{
    for (const EventKind& row : kEventKinds) {
        if (row.kind == kind)
            return &row;
    }
    return nullptr;
}

// Fills `count` records of the kind's table from the store and appends
// them; false when the store refuses the table.
bool appendEntries(ConfigRequest& request, CConfigAccess& access, const EventKind& kind, int count, int limit)
{
    const RecordSpec& spec = *kind.record;
    const char* table = spec.tables[0].name;
    Json::Value tables(Json::objectValue);
    if (!access.read(table, tables[table]))
        return false;
    std::vector<uint8_t> records(static_cast<size_t>(count) * spec.size, 0);
    for (int i = 0; i < count; ++i) {
        uint8_t* record = records.data() + static_cast<size_t>(i) * spec.size;
        if (getEventEntry(spec, record, i, tables, limit) == 0 && kind.indexAlways != 0)
            writeLE32(record + kind.indexAlways, static_cast<uint32_t>(i));
    }
    request.appendRecord(records.data(), static_cast<uint32_t>(records.size()));
    return true;
}

}  // namespace

int queryEventConfig(ConfigRequest& request)
{
    request.reply[24] = request.subType();
    CConfigAccess access(kQueryOperation);
    if (!access)
        return 1;
    const EventKind* row = findKind(request.subType());
    if (row == nullptr)
        return -1;
    const RecordSpec& spec = *row->record;
    switch (row->query) {
    case EventQuery::entries: {
        int limit = row->limit == EntryLimit::alarmInputs ? getAlarmInCount() : channelCount();
        return appendEntries(request, access, *row, kQueryEntries, limit) ? 0 : 64;
    }
    case EventQuery::single: {
        std::vector<uint8_t> record(spec.size, 0);
        CDVRIPConfigManager::instance()->getRecord(spec, record.data(), record.size(), 0, 1);
        request.appendRecord(record.data(), spec.size);
        return 0;
    }
    case EventQuery::alarmIns: {
        int count = 0;
        if (!alarmInputsOfComponent(count)) {
            DVRIP_ERROR("%s,%d get alarm component failed\n", __FILE__, __LINE__);
            return -1;
        }
        if (count == 0)
            return -1;
        if (static_cast<uint64_t>(count) * spec.size > kMaxReplyBytes) {
            DVRIP_ERROR("%s,%d get apply packet failed\n", __FILE__, __LINE__);
            return -1;
        }
        if (!appendEntries(request, access, *row, count, count)) {
            DVRIP_ERROR("%s,%d get config of [ExAlarm] failed\n", __FILE__, __LINE__);
            return -1;
        }
        return 0;
    }
    }
    return -1;
}

int changeEventConfig(ConfigRequest& request)
{
    const EventKind* row = findKind(request.subType());
    if (row == nullptr)
        return 4;
    const RecordSpec& spec = *row->record;
    const uint64_t length = request.extLength;
    switch (row->change) {
    case EventChange::refused:
        return 4;
    case EventChange::exact:
        if (length != spec.size)
            return 4;
        return CDVRIPConfigManager::instance()->setRecord(spec, request.ext, request.extLength, 0, 1);
    case EventChange::upToSixteen: {
        uint32_t count = request.extLength / spec.size;
        if (count > kMaxChangeEntries)
            return 4;
        return setEventEntries(spec, request.ext, request.extLength, -1, static_cast<int>(count), channelCount());
    }
    case EventChange::alarmInputs: {
        int inputs = getAlarmInCount();
        if (length < static_cast<uint64_t>(inputs) * spec.size) {
            if (row->shortResult == -1)
                DVRIP_TRACE_W(__FILE__, __LINE__);
            return row->shortResult;
        }
        return setEventEntries(spec, request.ext, request.extLength, -1, inputs, inputs);
    }
    case EventChange::alarmIns: {
        int inputs = 0;
        // The frame's one reply answers a missing component.
        if (!alarmInputsOfComponent(inputs)) {
            DVRIP_ERROR("%s::%s:%d Failed to get alarm component!\n", __FILE__, kChangeOperation, __LINE__);
            return -1;
        }
        if (length < static_cast<uint64_t>(inputs) * spec.size)
            return 4;
        return setEventEntries(spec, request.ext, request.extLength, -1, inputs, inputs);
    }
    }
    return 4;
}

int queryWorkSheetConfig(ConfigRequest& request)
{
    request.reply[24] = request.head[24];
    request.reply[25] = request.head[25];
    int number = static_cast<int>(request.head[25]) - 1;
    std::vector<uint8_t> record(kWorkSheetSize, 0);
    if (getWorkSheet(request.subType(), record.data(), number) != 0)
        return -1;
    request.appendRecord(record.data(), kWorkSheetSize);
    return 0;
}

int changeWorkSheetConfig(ConfigRequest& request)
{
    int kind = request.subType();
    int number = static_cast<int>(request.head[25]) - 1;
    if (workSheetRecord(kind) == nullptr)
        return 4;
    uint64_t records = number == -1 && workSheetNumbered(kind) ? workSheetRecordsForAll(kind) : 1;
    if (request.extLength != records * kWorkSheetSize) {
        DVRIP_TRACE("%s(%d)--work sheet change of %u bytes, want %llu\n", __FILE__, __LINE__, request.extLength,
                    static_cast<unsigned long long>(records * kWorkSheetSize));
        return 4;
    }
    return setWorkSheet(kind, request.ext, request.extLength, number);
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
