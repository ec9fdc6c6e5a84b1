#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/EventRecords.h"

#include <cstring>
#include <string>

#include <json/value.h>

#include "app/local/IDevVideoDetect.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "app/local/IAlarm.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ElementBackup.h"
#include "dvrip/src/config/RecordEngine.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

constexpr uint32_t kIndexWord = 196;
constexpr uint32_t kMaskBits = 32;
// The record has room for this many motion rows.
constexpr int kMaxMotionRows = 32;

const NameValue kPtzLinkTypes[] = {{"None", 0}, {"Preset", 1}, {"Tour", 2}, {"Pattern", 3}, {nullptr, 0}};
const NameValue kSensorTypes[] = {{"NC", 0}, {"NO", 1}, {nullptr, 0}};

// A change writes a mask as the channel array when the entry has that
// member, else as one number in a member of its own beside the arrays.
struct MaskWord {
    const char* path;
    const char* word;
};
const MaskWord kMaskWords[] = {
    {"EventHandler.RecordChannels", "EventHandler.Record"},
    {"EventHandler.AlarmOutChannels", "EventHandler.AlarmOut"},
    {"EventHandler.ExAlarmOutChannels", "EventHandler.ExAlarmOut"},
    {"EventHandler.MonitorTour[0].Channels", "EventHandler.Tour"},
    {"EventHandler.SnapshotChannels", "EventHandler.Snapshot"},
    {"EventHandler.MonitorTour[1].Channels", "EventHandler.Matrix"},
};

bool maskOrWord(FieldContext& c)
{
    uint32_t mask = readLE32(c.in);
    size_t dot = c.path.rfind('.');
    if (c.writable == nullptr || dot == std::string::npos)
        return false;
    const Json::Value& parent = Utils::jsonPath(*c.writable, std::string_view(c.path).substr(0, dot));
    if (Utils::jsonHasMember(parent, std::string_view(c.path).substr(dot + 1)))
        return writeTables(c, c.path, channelListOf(mask, kMaskBits));
    for (const MaskWord& row : kMaskWords) {
        if (std::strcmp(row.path, c.field.path) == 0)
            return writeTables(c, row.word, Json::Value(static_cast<Json::UInt>(mask)));
    }
    return false;
}

// PTZ link i: [type name, number] <-> type code and number. A name the
// table lacks reads as 0, 0; a code it lacks leaves the entry as it is.
bool ptzLink(FieldContext& c)
{
    if (c.toRecord) {
        const Json::Value& link = Utils::jsonPath(c.tables, c.path);
        const Json::Value& name = Utils::jsonIndex(link, 0);
        const NameValue* row = name.isString() ? findNameValueByName(kPtzLinkTypes, name.asCString()) : nullptr;
        writeLE32(c.out, row ? static_cast<uint32_t>(row->value) : 0);
        writeLE32(c.out + 4, row ? static_cast<uint32_t>(Utils::jsonToWidth(Utils::jsonIndex(link, 1), 32)) : 0);
        return true;
    }
    const NameValue* row = findNameValueByValue(kPtzLinkTypes, static_cast<int32_t>(readLE32(c.in)));
    if (row == nullptr)
        return true;
    return writeTables(c, c.path + "[0]", Json::Value(row->name)) &&
           writeTables(c, c.path + "[1]", Json::Value(static_cast<Json::Int>(readLE32(c.in + 4))));
}

// The extra alarm outputs follow the alarm outputs' switch.
bool alarmOutEnable(FieldContext& c)
{
    Json::Value on(readLE32(c.in) != 0);
    return writeTables(c, c.path, on) && writeTables(c, "EventHandler.ExAlarmOutEnable", on);
}

// The rows of the motion grid that channel 0's detection capabilities
// report; none without the component.
int motionRows()
{
    Component::TComPtr<Media::IDevVideoDetect> detect = Component::getComponentInstance<Media::IDevVideoDetect>(
        0, Component::localClassId, Component::emptyServerInfo);
    if (!detect)
        return 0;
    Json::Value caps;
    detect->getCaps(caps);
    int32_t rows = static_cast<int32_t>(Utils::jsonToWidth(Utils::jsonMember(caps, "MotionRows"), 32));
    return rows < 0 ? 0 : rows > kMaxMotionRows ? kMaxMotionRows : rows;
}

bool motionRegion(FieldContext& c)
{
    int rows = motionRows();
    for (int i = 0; i < rows; ++i) {
        if (c.toRecord) {
            const Json::Value& row = Utils::jsonIndex(Utils::jsonPath(c.tables, c.path), i);
            writeLE32(c.out + 4 * i, static_cast<uint32_t>(Utils::jsonToWidth(row, 32)));
        } else if (!writeTables(c, c.path + "[" + std::to_string(i) + "]",
                                Json::Value(static_cast<Json::UInt>(readLE32(c.in + 4 * i))))) {
            return false;
        }
    }
    return true;
}

#define VL_MASK(offset, member)                                                   \
    Field::getOnly(Field::mask(offset, "EventHandler." member)),                  \
        Field::setOnly(Field::hook(offset, 4, "EventHandler." member, &maskOrWord))

const TableSpec kHandlerTables[] = {{"EventHandler"}};

const FieldSpec kHandlerFields[] = {
    VL_MASK(0, "RecordChannels"),
    VL_MASK(16, "AlarmOutChannels"),
    VL_MASK(220, "ExAlarmOutChannels"),
    VL_MASK(8, "MonitorTour[0].Channels"),
    VL_MASK(12, "SnapshotChannels"),
    VL_MASK(200, "MonitorTour[1].Channels"),
    Field::boolean(152, 4, "EventHandler.RecordEnable"),
    Field::u32(4, "EventHandler.RecordLatch", fieldSignedJson),
    Field::getOnly(Field::boolean(164, 4, "EventHandler.AlarmOutEnable")),
    Field::setOnly(Field::hook(164, 4, "EventHandler.AlarmOutEnable", &alarmOutEnable)),
    Field::u32(20, "EventHandler.AlarmOutLatch", fieldSignedJson),
    Field::boolean(168, 4, "EventHandler.PtzLinkEnable"),
    Field::repeat(Field::hook(24, 8, "EventHandler.PtzLink[{i}]", &ptzLink), 16, 8),
    Field::boolean(156, 4, "EventHandler.MonitorTour[0].Enable"),
    Field::boolean(160, 4, "EventHandler.SnapshotEnable"),
    Field::boolean(172, 4, "EventHandler.TipEnable"),
    Field::boolean(176, 4, "EventHandler.MailEnable"),
    Field::boolean(180, 4, "EventHandler.MessageEnable"),
    // A query shows the stored number, a change writes a boolean.
    Field::getOnly(Field::u32(184, "EventHandler.BeepEnable")),
    Field::setOnly(Field::boolean(184, 4, "EventHandler.BeepEnable")),
    Field::boolean(188, 4, "EventHandler.VoiceEnable"),
    Field::boolean(192, 4, "EventHandler.FTPEnable"),
    Field::boolean(204, 4, "EventHandler.MonitorTour[1].Enable"),
    // Shown, never changed through the block.
    Field::getOnly(Field::boolean(208, 4, "EventHandler.LogEnable")),
    Field::u32(212, "EventHandler.Dejitter", fieldSignedJson),
    Field::u32(216, "EventHandler.MessageToNetEnable", fieldSignedJson),
    Field::boolean(224, 1, "EventHandler.MMSEnable"),
    Field::u8(225, "EventHandler.SnapshotTimes"),
    Field::u8(226, "EventHandler.SnapshotPeriod"),
};

#undef VL_MASK

// An alarm entry (enable, sensor type, block), here as the input slot of
// an alarm decoder.
const TableSpec kSlotTables[] = {{"InSlot"}};
const FieldSpec kSlotFields[] = {
    Field::boolean(0, 4, "InSlot.Enable"),
    Field::enumeration(4, 4, "InSlot.SensorType", kSensorTypes),
    Field::hook(8, kEventHandlerSize, "InSlot.EventHandler", &eventHandlerBlock),
};

}  // namespace

const RecordSpec kAlarmSlotRecord{"AlarmSlot", 256, kSlotTables, kSlotFields};

namespace {

// A slot whose sensor type is unknown keeps the rest, yet always carries
// its slot number.
bool alarmSlot(FieldContext& c)
{
    bool converted = convertEmbedded(c, kAlarmSlotRecord);
    if (!c.toRecord)
        return converted;
    writeLE32(c.out + 8 + kIndexWord, static_cast<uint32_t>(c.index));
    return true;
}

#define VL_BLOCK(offset, table) Field::hook(offset, kEventHandlerSize, table "[{ch}].EventHandler", &eventHandlerBlock)
#define VL_DEVICE_BLOCK(offset, table) Field::hook(offset, kEventHandlerSize, table ".EventHandler", &eventHandlerBlock)
// "Enable" read as a number (a boolean reads 1 or 0) and written back as a
// boolean.
#define VL_NUMBER_ENABLE(table)                      \
    Field::getOnly(Field::u32(0, table ".Enable")), \
        Field::setOnly(Field::boolean(0, 4, table ".Enable"))

const TableSpec kAlarmTables[] = {{"Alarm"}};
const FieldSpec kAlarmFields[] = {
    Field::boolean(0, 4, "Alarm[{ch}].Enable"),
    Field::enumeration(4, 4, "Alarm[{ch}].SensorType", kSensorTypes),
    VL_BLOCK(8, "Alarm"),
};
const TableSpec kNetAlarmTables[] = {{"NetAlarm"}};
const FieldSpec kNetAlarmFields[] = {
    Field::boolean(0, 4, "NetAlarm[{ch}].Enable"),
    Field::enumeration(4, 4, "NetAlarm[{ch}].SensorType", kSensorTypes),
    VL_BLOCK(8, "NetAlarm"),
};

const TableSpec kDecoderTables[] = {{"AlarmDecoder"}};
const FieldSpec kDecoderFields[] = {
    Field::boolean(4, 4, "AlarmDecoder[{ch}].Enable"),
    Field::u32(0, "AlarmDecoder[{ch}].Address"),
    Field::repeat(Field::u32(8, "AlarmDecoder[{ch}].OutSlots[{i}]"), 8, 4),
    Field::repeat(Field::hook(40, 256, "AlarmDecoder[{ch}].InSlots[{i}]", &alarmSlot), 8, 256),
};

const TableSpec kMotionTables[] = {{"MotionDetect"}};
const FieldSpec kMotionFields[] = {
    Field::boolean(0, 4, "MotionDetect[{ch}].Enable"),
    Field::u32(4, "MotionDetect[{ch}].Level", fieldSignedJson),
    Field::hook(8, 4 * kMaxMotionRows, "MotionDetect[{ch}].Region", &motionRegion),
    VL_BLOCK(136, "MotionDetect"),
};

const TableSpec kBlindTables[] = {{"BlindDetect"}};
const FieldSpec kBlindFields[] = {
    Field::boolean(0, 4, "BlindDetect[{ch}].Enable"),
    Field::u32(4, "BlindDetect[{ch}].Level", fieldSignedJson),
    VL_BLOCK(8, "BlindDetect"),
};

const TableSpec kLossTables[] = {{"LossDetect"}};
const FieldSpec kLossFields[] = {
    Field::boolean(0, 4, "LossDetect[{ch}].Enable"),
    VL_BLOCK(4, "LossDetect"),
};

// A query stops at an unknown sensor type, so the members before it come
// first.
const TableSpec kInfraredTables[] = {{"ExAlarm"}};
const FieldSpec kInfraredFields[] = {
    Field::boolean(268, 4, "ExAlarm[{ch}].Enable"),
    Field::enumeration(200, 4, "ExAlarm[{ch}].SensorType", kSensorTypes),
    Field::text(204, 64, "ExAlarm[{ch}].Name"),
    // The 200-byte address field shows at most 63 characters.
    Field::getOnly(Field::text(0, 64, "ExAlarm[{ch}].Address")),
    Field::setOnly(Field::text(0, 200, "ExAlarm[{ch}].Address")),
    Field::u32(272, "ExAlarm[{ch}].EventHandler.Delay", fieldSignedJson),
    VL_BLOCK(284, "ExAlarm"),
};

const TableSpec kIPConflictTables[] = {{"IPConflict"}};
const FieldSpec kIPConflictFields[] = {VL_NUMBER_ENABLE("IPConflict"), VL_DEVICE_BLOCK(4, "IPConflict")};

const TableSpec kStorageNotExistTables[] = {{"StorageNotExist"}};
const FieldSpec kStorageNotExistFields[] = {
    Field::boolean(0, 4, "StorageNotExist.Enable"),
    VL_DEVICE_BLOCK(4, "StorageNotExist"),
};

const TableSpec kStorageFailureTables[] = {{"StorageFailure"}};
const FieldSpec kStorageFailureFields[] = {VL_NUMBER_ENABLE("StorageFailure"), VL_DEVICE_BLOCK(4, "StorageFailure")};

const TableSpec kLowSpaceTables[] = {{"StorageLowSpace"}};
const FieldSpec kLowSpaceFields[] = {
    VL_NUMBER_ENABLE("StorageLowSpace"),
    Field::u32(4, "StorageLowSpace.LowerLimit", fieldSignedJson),
    VL_DEVICE_BLOCK(8, "StorageLowSpace"),
};

const TableSpec kNetAbortTables[] = {{"NetAbort"}};
const FieldSpec kNetAbortFields[] = {VL_NUMBER_ENABLE("NetAbort"), VL_DEVICE_BLOCK(4, "NetAbort")};

#undef VL_BLOCK
#undef VL_DEVICE_BLOCK
#undef VL_NUMBER_ENABLE

}  // namespace

const RecordSpec kEventHandlerRecord{"EventHandler", kEventHandlerSize, kHandlerTables, kHandlerFields};
const RecordSpec kAlarmRecord{"AlarmConfig", 256, kAlarmTables, kAlarmFields, 256};
const RecordSpec kNetAlarmRecord{"NetAlarmConfig", 256, kNetAlarmTables, kNetAlarmFields, 256};
const RecordSpec kAlarmDecoderRecord{"AlarmDecoderConfig", 2088, kDecoderTables, kDecoderFields, 2088};
const RecordSpec kMotionRecord{"MotionConfig", 384, kMotionTables, kMotionFields, 384};
const RecordSpec kBlindRecord{"BlindConfig", 256, kBlindTables, kBlindFields, 256};
const RecordSpec kLossRecord{"LossConfig", 252, kLossTables, kLossFields, 252};
const RecordSpec kInfraredAlarmRecord{"InfraredAlarmConfig", 532, kInfraredTables, kInfraredFields, 532};
const RecordSpec kIPConflictRecord{"IPConflictConfig", 252, kIPConflictTables, kIPConflictFields};
const RecordSpec kStorageNotExistRecord{"StorageNotExistConfig", 252, kStorageNotExistTables, kStorageNotExistFields};
const RecordSpec kStorageFailureRecord{"StorageFailureConfig", 252, kStorageFailureTables, kStorageFailureFields};
const RecordSpec kStorageLowSpaceRecord{"StorageLowSpaceConfig", 256, kLowSpaceTables, kLowSpaceFields};
const RecordSpec kNetAbortRecord{"NetAbortConfig", 252, kNetAbortTables, kNetAbortFields};

bool eventHandlerBlock(FieldContext& c)
{
    if (!c.toRecord)
        return convertEmbedded(c, kEventHandlerRecord);
    std::memset(c.out, 0, kEventHandlerSize);
    convertEmbedded(c, kEventHandlerRecord);
    writeLE32(c.out + kIndexWord, static_cast<uint32_t>(c.channel));
    return true;
}

int getEventHandler(uint8_t* block, const Json::Value& handler)
{
    std::memset(block, 0, kEventHandlerSize);
    Json::Value tables(Json::objectValue);
    tables["EventHandler"] = handler;
    recordFromTables(kEventHandlerRecord, tables, block, kEventHandlerSize, 0, 1);
    return 0;
}

int setEventHandler(const uint8_t* block, Json::Value& handler)
{
    Json::Value tables(Json::objectValue);
    tables["EventHandler"] = handler;
    if (recordToTables(kEventHandlerRecord, block, kEventHandlerSize, tables, 0, 1) != 0)
        return 1;
    handler = tables["EventHandler"];
    return 0;
}

int getEventEntry(const RecordSpec& spec, uint8_t* record, int index, const Json::Value& tables, int limit)
{
    const Json::Value& table = Utils::jsonMember(tables, spec.tables[0].name);
    if (record == nullptr || !Utils::jsonIsArrayOrNull(table) || index < 0 ||
        static_cast<Json::ArrayIndex>(index) >= table.size() || index >= limit)
        return 1;
    recordFromTables(spec, tables, record, spec.size, index, index + 1);
    return 0;
}

int setEventEntries(const RecordSpec& spec, const uint8_t* records, size_t length, int channel, int count, int limit)
{
    int first = channel == -1 ? 0 : channel;
    int n = channel == -1 ? count : 1;
    if ((records == nullptr && n > 0) || channel < -1 || channel >= limit || n < 0 ||
        static_cast<uint64_t>(n) * spec.stride > length)
        return 1;
    const char* name = spec.tables[0].name;
    CConfigAccess access(std::string("Zolva::DVRIP::CDVRIPConfigManager::set") + spec.name);
    Json::Value tables(Json::objectValue);
    if (!access || !access.read(name, tables[name]))
        return 1;
    bool refused = false;
    for (int k = 0; k < n; ++k) {
        int c = first + k;
        ElementBackup entry(tables[name], c);
        if (recordToTables(spec, records + static_cast<size_t>(k) * spec.stride, spec.size, tables, c, c + 1) != 0) {
            entry.restore();
            refused = true;
        }
    }
    access.write(name, tables[name]);
    return access.result() | (refused ? kValidateFailed : 0);
}

bool alarmInputsOfComponent(int& count)
{
    count = 0;
    Component::TComPtr<Comm::IAlarm> alarm = Component::getLocalInstance<Comm::IAlarm>();
    if (!alarm)
        return false;
    if (!alarm->getInSlots(count) || count < 0)
        count = 0;
    return true;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
