#include "dvrip/src/config/CameraRecords.h"

#include <json/value.h>

#include "app/local/IDevVideoIn.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/RecordEngine.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

const NameValue kWhiteBalanceNames[] = {
    {"Disable", 0}, {"Auto", 1}, {"Sunny", 2}, {"Cloudy", 3}, {"Home", 4},
    {"Office", 5},  {"Night", 6}, {"Custom", 7}, {nullptr, 0},
};

namespace {

constexpr uint32_t kRecordSize = 128;
constexpr uint32_t kNightSize = 24;
constexpr uint32_t kWhiteBalanceSize = 44;
constexpr uint8_t kIrisSupported = 16;

// "1080p" is 4 and "1080i" 3.
const NameValue kSignalFormatNames[] = {
    {"Inside", 0}, {"BT656", 1}, {"720p", 2}, {"1080p", 4}, {"1080i", 3}, {"1080sF", 5}, {"1_3M", 6}, {nullptr, 0},
};

// Whether the video input (channel 0's) can switch its iris itself.
bool irisSupported()
{
    Component::TComPtr<Media::IDevVideoIn> input =
        Component::getComponentInstance<Media::IDevVideoIn>(0, Component::localClassId, Component::emptyServerInfo);
    Json::Value caps;
    return input && input->getCaps(caps) && Utils::jsonToTruth(Utils::jsonMember(caps, "IrisAuto"));
}

// The iris byte: bit 4 when the input can switch its iris, bit 0 for the
// automatic iris on. Without that ability a change switches it off.
bool iris(FieldContext& c)
{
    bool supported = irisSupported();
    if (c.toRecord) {
        if (!supported) {
            DVRIP_TRACE("CDVRIPConfigManager::getCamControlConfig()>>>Don't support IrisAuto!\n");
            c.out[0] = 0;
            return true;
        }
        c.out[0] = kIrisSupported | (Utils::jsonToTruth(Utils::jsonPath(c.tables, c.path)) ? 1 : 0);
        return true;
    }
    return writeTables(c, c.path, Json::Value(supported && (c.in[0] & 1) != 0));
}

// The night profile converts only where the entry has one, both ways.
bool nightOptions(FieldContext& c)
{
    const Json::Value& night = Utils::jsonPath(c.writable ? *c.writable : c.tables, c.path);
    if (night.isNull())
        return true;
    return convertEmbedded(c, kNightOptionsRecord);
}

// A white balance or signal format: a query leaves the byte for a name the
// table lacks, a change refuses a code it lacks.
#define VL_NAMED(offset, path, names)                                                \
    Field::getOnly(Field::enumeration(offset, 1, path, names, fieldEnumLeave)),      \
        Field::setOnly(Field::enumeration(offset, 1, path, names))

const TableSpec kNightTables[] = {{"NightOptions"}};

const FieldSpec kNightFields[] = {
    Field::u8(0, "NightOptions.SwitchMode", fieldSignedJson),
    Field::u8(1, "NightOptions.SunriseHour", fieldSignedJson),
    Field::u8(2, "NightOptions.SunriseMinute", fieldSignedJson),
    Field::u8(3, "NightOptions.SunriseSecond", fieldSignedJson),
    Field::u8(4, "NightOptions.SunsetHour", fieldSignedJson),
    Field::u8(5, "NightOptions.SunsetMinute", fieldSignedJson),
    Field::u8(6, "NightOptions.SunsetSecond", fieldSignedJson),
    VL_NAMED(7, "NightOptions.WhiteBalance", kWhiteBalanceNames),
    Field::u8(8, "NightOptions.GainRed", fieldSignedJson),
    Field::u8(9, "NightOptions.GainBlue", fieldSignedJson),
    Field::u8(10, "NightOptions.GainGreen", fieldSignedJson),
    Field::u8(11, "NightOptions.Gain", fieldSignedJson),
    Field::boolean(12, 1, "NightOptions.GainAuto"),
    Field::u8(13, "NightOptions.BrightnessThreshold", fieldSignedJson),
    Field::u8(14, "NightOptions.ReferenceLevel", fieldSignedJson),
    Field::u8(15, "NightOptions.ExposureSpeed", fieldSignedJson),
    Field::f32(16, "NightOptions.ExposureValue1"),
    Field::f32(20, "NightOptions.ExposureValue2"),
};

const TableSpec kCamTables[] = {{"VideoInOptions"}};

const FieldSpec kCamFields[] = {
    Field::u8(0, "VideoInOptions[{ch}].ExposureSpeed", fieldSignedJson),
    Field::u8(1, "VideoInOptions[{ch}].Backlight", fieldSignedJson),
    Field::u8(2, "VideoInOptions[{ch}].DayNightColor", fieldSignedJson),
    Field::boolean(3, 1, "VideoInOptions[{ch}].Mirror"),
    Field::boolean(4, 1, "VideoInOptions[{ch}].Flip"),
    Field::hook(5, 1, "VideoInOptions[{ch}].IrisAuto", &iris),
    VL_NAMED(6, "VideoInOptions[{ch}].WhiteBalance", kWhiteBalanceNames),
    VL_NAMED(7, "VideoInOptions[{ch}].SignalFormat", kSignalFormatNames),
    Field::f32(8, "VideoInOptions[{ch}].ExposureValue1"),
    Field::f32(12, "VideoInOptions[{ch}].ExposureValue2"),
    Field::limited(Field::u8(16, "VideoInOptions[{ch}].Rotate90", fieldSignedJson), 0, 2),
    Field::u8(17, "VideoInOptions[{ch}].GainRed", fieldSignedJson),
    Field::u8(18, "VideoInOptions[{ch}].GainBlue", fieldSignedJson),
    Field::u8(19, "VideoInOptions[{ch}].GainGreen", fieldSignedJson),
    Field::hook(20, kNightSize, "VideoInOptions[{ch}].NightOptions", &nightOptions),
    Field::u8(60, "VideoInOptions[{ch}].FlashControl.Mode", fieldSignedJson),
    Field::u8(61, "VideoInOptions[{ch}].FlashControl.Value", fieldSignedJson),
    Field::u8(62, "VideoInOptions[{ch}].FlashControl.Pole", fieldSignedJson),
    Field::u8(63, "VideoInOptions[{ch}].ReferenceLevel", fieldSignedJson),
    Field::u8(65, "VideoInOptions[{ch}].ExternalSync", fieldSignedJson),
    Field::u16(66, "VideoInOptions[{ch}].ExternalSyncPhase", fieldSignedJson),
};

#undef VL_NAMED

}  // namespace

const RecordSpec kNightOptionsRecord{"NightOptions", kNightSize, kNightTables, kNightFields};
const RecordSpec kCamControlRecord{"CamControlConfig", kRecordSize, kCamTables, kCamFields, kRecordSize};

int getCamControlConfig(uint8_t* records, uint32_t length, int channel, int count)
{
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::getCamControlConfig");
    Json::Value tables(Json::objectValue);
    if (!access || !access.read("VideoInOptions", tables["VideoInOptions"]))
        return 1;
    if (records == nullptr) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return 1;
    }
    if (channel != -1 || count < 0) {
        DVRIP_TRACE_W(__FILE__, __LINE__);
        return 1;
    }
    return recordFromTables(kCamControlRecord, tables, records, length, -1, count);
}

int setCamControlConfig(const uint8_t* records, uint32_t length, int channel)
{
    if (records == nullptr)
        return kValidateFailed;
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::setCamControlConfig");
    Json::Value tables(Json::objectValue);
    if (!access || !access.read("VideoInOptions", tables["VideoInOptions"]))
        return 1;
    if (channel != -1) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return kValidateFailed;
    }
    // One refused record leaves the table as it was for every channel.
    int n = CDVRIPMagicBox::instance()->getChannelCount();
    if (recordToTables(kCamControlRecord, records, length, tables, -1, n) != 0)
        return kValidateFailed;
    access.write("VideoInOptions", tables["VideoInOptions"]);
    return access.result();
}

int queryWhiteBalance(ConfigRequest& request)
{
    uint8_t record[kWhiteBalanceSize] = {};
    CConfigAccess access("Zolva::DVRIP::CmdsConfigUpdate::OnQueryWhiteBalanceCfg");
    Json::Value table;
    if (access)
        access.read("VideoInOptions", table);
    // The table has one entry per channel; the device's white balance is
    // the first channel's (a table of one object holds it at its top).
    const Json::Value& entry = table.isArray() ? Utils::jsonIndex(table, 0) : table;
    const Json::Value& name = Utils::jsonMember(entry, "WhiteBalance");
    int code = name.isString() ? NameValueIndexByName(kWhiteBalanceNames, name.asCString()) : -1;
    writeLE32(record + 4, static_cast<uint32_t>(code));
    request.appendRecord(record, sizeof record);
    return 0;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
