#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/config/RecordingRecords.h"

#include <algorithm>
#include <string>

#include <json/value.h>

#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/RecordEngine.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

constexpr uint32_t kPolicySize = 16;
constexpr uint16_t kPolicyWireChannels = 16;
constexpr uint32_t kStorageSize = 344;
constexpr uint32_t kAllBits = 0xFFFFFFFF;
constexpr int kMaxModeCount = 1024;

// --- record policy ------------------------------------------------------------

// The snapshot switch: a query shows no state (all bits set), and a change
// that sends that word back leaves the switch as it is.
bool snapshotSwitch(FieldContext& c)
{
    if (c.toRecord) {
        std::fill(c.out, c.out + 4, 0xFF);
        return true;
    }
    uint32_t word = readLE32(c.in);
    if (word == kAllBits)
        return true;
    return writeTables(c, c.path, Json::Value(word != 0));
}

// A query names the channel the record belongs to.
bool channelNumber(FieldContext& c)
{
    c.out[0] = static_cast<uint8_t>(c.channel);
    return true;
}

const TableSpec kPolicyTables[] = {{"Record"}, {"RecordStoragePoint"}};

const FieldSpec kPolicyFields[] = {
    Field::u32(0, "Record[{ch}].PreRecord", fieldSignedJson),
    Field::boolean(4, 4, "RecordStoragePoint[{ch}].TimingRecord.Redundancy"),
    Field::hook(8, 4, "Record[{ch}].SnapShot", &snapshotSwitch),
    Field::getOnly(Field::hook(12, 1, "Record[{ch}]", &channelNumber)),
    Field::u8(13, "Record[{ch}].Stream"),
};

// --- storage points -------------------------------------------------------------

struct StorageKind {
    const char* name;
    uint32_t bit;
    // The kind whose switches follow this one's in a change (AutoSync and
    // AutoSyncRange excepted): the manual kinds have no bits of their own.
    const char* follower;
};

const StorageKind kStorageKinds[] = {
    {"TimingRecord", 1u << 1, "ManualRecord"},
    {"VideoDetectRecord", 1u << 2, nullptr},
    {"AlarmRecord", 1u << 3, nullptr},
    {"TimingSnapShot", 1u << 17, "ManualSnapShot"},
    {"VideoDetectSnapShot", 1u << 18, nullptr},
    {"AlarmSnapShot", 1u << 19, nullptr},
};

// One switch of every storage kind as a mask word; the field's path is the
// channel's element and the switch ("...[2].Local"). A query only adds bits.
bool kindMask(FieldContext& c)
{
    size_t dot = c.path.rfind('.');
    std::string element = c.path.substr(0, dot);
    std::string key = c.path.substr(dot + 1);
    if (c.toRecord) {
        uint32_t word = readLE32(c.out);
        const Json::Value& point = Utils::jsonPath(c.tables, element);
        for (const StorageKind& kind : kStorageKinds)
            if (Utils::jsonToTruth(Utils::jsonMember(Utils::jsonMember(point, kind.name), key)))
                word |= kind.bit;
        writeLE32(c.out, word);
        return true;
    }
    uint32_t word = readLE32(c.in);
    for (const StorageKind& kind : kStorageKinds) {
        Json::Value on((word & kind.bit) != 0);
        if (!writeTables(c, element + "." + kind.name + "." + key, on))
            return false;
        if (kind.follower && key != "AutoSync" && !writeTables(c, element + "." + kind.follower + "." + key, on))
            return false;
    }
    return true;
}

// The automatic-sync range: shown from the timed recording, set for every
// kind that has a bit (as the unsigned byte it is).
bool autoSyncRange(FieldContext& c)
{
    if (c.toRecord) {
        c.out[0] = static_cast<uint8_t>(
            Utils::jsonToWidth(Utils::jsonPath(c.tables, c.path + ".TimingRecord.AutoSyncRange"), 8));
        return true;
    }
    for (const StorageKind& kind : kStorageKinds)
        if (!writeTables(c, c.path + "." + kind.name + ".AutoSyncRange", Json::Value(static_cast<Json::UInt>(c.in[0]))))
            return false;
    return true;
}

// What a query always shows: byte 24 is 255, word 264 has bit 0 set.
bool allOnes(FieldContext& c)
{
    std::fill(c.out, c.out + c.field.width, 0xFF);
    return true;
}

bool validBit(FieldContext& c)
{
    c.out[0] |= 1;
    return true;
}

const TableSpec kStorageTables[] = {{"RecordStoragePoint"}};

const FieldSpec kStorageFields[] = {
    Field::hook(0, 4, "RecordStoragePoint[{ch}].Local", &kindMask),
    Field::hook(12, 4, "RecordStoragePoint[{ch}].Remote", &kindMask),
    Field::hook(16, 4, "RecordStoragePoint[{ch}].LocalForEmergency", &kindMask),
    Field::getOnly(Field::hook(24, 1, "RecordStoragePoint[{ch}]", &allOnes)),
    Field::getOnly(Field::hook(264, 4, "RecordStoragePoint[{ch}]", &validBit)),
    Field::hook(268, 4, "RecordStoragePoint[{ch}].AutoSync", &kindMask),
    Field::hook(272, 1, "RecordStoragePoint[{ch}]", &autoSyncRange),
};

// --- record mode ------------------------------------------------------------------

// DVRIP mode byte <-> the table's mode: 0 <-> 2, 1 <-> 1, 2 <-> 0; another
// byte or mode leaves the other side as it is.
bool modeCode(FieldContext& c)
{
    if (c.toRecord) {
        const Json::Value& mode = Utils::jsonPath(c.tables, c.path);
        int64_t m = Utils::jsonIsIntegral(mode) ? static_cast<int64_t>(Utils::jsonToWidth(mode, 64)) : -1;
        if (m >= 0 && m <= 2)
            c.out[0] = static_cast<uint8_t>(2 - m);
        return true;
    }
    if (c.in[0] > 2)
        return true;
    return writeTables(c, c.path, Json::Value(static_cast<Json::Int>(2 - c.in[0])));
}

const TableSpec kModeTables[] = {{"RecordMode"}};
const FieldSpec kModeFields[] = {Field::hook(0, 1, "RecordMode[{ch}].Mode", &modeCode)};
const FieldSpec kExtraModeFields[] = {Field::hook(0, 1, "RecordMode[{ch}].ModeExtra1", &modeCode)};

// The record-mode description of a stream type; null (logged) for another type.
const RecordSpec* modeSpecOf(int streamType, const char* operation)
{
    uint8_t stream = static_cast<uint8_t>(streamType);
    if (stream == 0)
        return &kRecordModeRecord;
    if (stream == 1)
        return &kExtraRecordModeRecord;
    DVRIP_ERROR("%s::%s:%d Invalid streamtype:%d\n", __FILE__, operation, __LINE__, stream);
    return nullptr;
}

}  // namespace

const RecordSpec kRecordPolicyRecord{"NewRecordConfig", kPolicySize, kPolicyTables, kPolicyFields, kPolicySize,
                                     kPolicyWireChannels};
const RecordSpec kStorageRecord{"StorageConfig", kStorageSize, kStorageTables, kStorageFields, kStorageSize};
const RecordSpec kRecordModeRecord{"RecordMode", 1, kModeTables, kModeFields, 1};
const RecordSpec kExtraRecordModeRecord{"ExtraRecordMode", 1, kModeTables, kExtraModeFields, 1};

int getNewRecordConfig(uint8_t* record, int channel, const Json::Value& tables)
{
    int n = channelCount();
    if (record == nullptr || channel < 0 || channel >= n)
        return 1;
    return recordFromTables(kRecordPolicyRecord, tables, record, kPolicySize, channel, n);
}

int setNewRecordConfig(const uint8_t* records, uint32_t length, int channel)
{
    return CDVRIPConfigManager::instance()->setRecord(kRecordPolicyRecord, records, length, channel);
}

int getStorageConfig(uint8_t* records, uint32_t length, int)
{
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::getStorageConfig");
    if (!access)
        return 1;
    Json::Value tables(Json::objectValue);
    if (!access.read("RecordStoragePoint", tables["RecordStoragePoint"]))
        return -1;
    return recordFromTables(kStorageRecord, tables, records, length, -1, channelCount());
}

int setStorageConfig(const uint8_t* records, uint32_t length, int channel)
{
    int n = channelCount();
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::setStorageConfig");
    if (!access)
        return 1;
    Json::Value tables(Json::objectValue);
    if (!access.read("RecordStoragePoint", tables["RecordStoragePoint"]))
        return -1;
    // One channel takes the first record, whatever the channel; a channel
    // outside the device's converts nothing.
    bool converts = channel == -1 || (channel >= 0 && channel < n);
    if (converts && recordToTables(kStorageRecord, records, length, tables, channel, n) != 0)
        return 1;
    access.write("RecordStoragePoint", tables["RecordStoragePoint"]);
    return 0;
}

int setRecordMode(const uint8_t* modes, size_t count, int channel, int streamType)
{
    const RecordSpec* spec = modeSpecOf(streamType, "Zolva::DVRIP::CDVRIPConfigManager::RecordModeParseOut");
    if (modes == nullptr || spec == nullptr)
        return 1;
    int n = channelCount();
    // All channels: one byte each, as far as the bytes go.
    int entries = channel == -1 ? static_cast<int>(std::min<size_t>(static_cast<size_t>(n), count)) : n;
    return CDVRIPConfigManager::instance()->setRecord(*spec, modes, count, channel, entries);
}

int setChannelsRecordMode(const uint8_t* modes, int count, int streamType)
{
    const char* operation = "Zolva::DVRIP::CDVRIPConfigManager::setChannelsRecordMode";
    if (modes == nullptr) {
        DVRIP_ERROR("%s::%s:%d modes is null!\n", __FILE__, operation, __LINE__);
        return 1;
    }
    if (count <= 0 || count > channelCount() || count > kMaxModeCount) {
        DVRIP_ERROR("%s::%s:%d mode count is invalid!\n", __FILE__, operation, __LINE__);
        return 1;
    }
    const RecordSpec* spec = modeSpecOf(streamType, "Zolva::DVRIP::CDVRIPConfigManager::RecordModeParseOut");
    if (spec == nullptr)
        return 1;
    return CDVRIPConfigManager::instance()->setRecord(*spec, modes, static_cast<size_t>(count), -1, count);
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
