#include "dvrip/src/config/ColourRecords.h"

#include <string>
#include <vector>

#include <json/value.h>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

constexpr uint32_t kRecordSize = 40;
constexpr int kRecordCount = 16;
constexpr uint8_t kTimeFlag = 0x02;
constexpr uint8_t kGainAuto = 0x80;

// Section bytes 8..11 and their members.
const char* const kLevels[] = {"Brightness", "Contrast", "Saturation", "Hue"};

void parseInFailed(int line)
{
    DVRIP_TRACE("%s:%d, ColorParseIn failed!\n", __FILE__, line);
}

// One time section of "VideoColor"[ch]: the time bytes 0..5, the flag at 6
// and the levels at 8..11.
bool colourSection(FieldContext& c)
{
    if (c.toRecord) {
        const Json::Value& sections = Utils::jsonPath(c.tables, "VideoColor[" + std::to_string(c.channel) + "]");
        if (!Utils::jsonIsArrayOrNull(sections) || sections.size() < 2) {
            parseInFailed(__LINE__);
            return false;
        }
        const Json::Value& section = Utils::jsonIndex(sections, c.index);
        for (const char* name : kLevels) {
            if (!Utils::jsonHasMember(section, name) || !Utils::jsonIsIntegral(Utils::jsonMember(section, name))) {
                parseInFailed(__LINE__);
                return false;
            }
        }
        const Json::Value& text = Utils::jsonMember(section, "TimeSection");
        if (!text.isString()) {
            parseInFailed(__LINE__);
            return false;
        }
        for (int k = 0; k < 4; ++k)
            c.out[8 + k] = static_cast<uint8_t>(Utils::jsonToWidth(Utils::jsonMember(section, kLevels[k]), 8));
        // The flag number, then start and end as hour, minute and second; a
        // text that does not parse stands for no period at all.
        int32_t numbers[7];
        parseTimeSection(text.asCString(), numbers);
        for (int k = 0; k < 6; ++k)
            c.out[k] = static_cast<uint8_t>(numbers[k + 1]);
        c.out[6] = numbers[0] == 1 ? kTimeFlag : 0;
        return true;
    }
    Json::Value* section = Utils::jsonPathToWrite(*c.writable, c.path);
    if (section == nullptr)
        return false;
    for (int k = 0; k < 4; ++k) {
        Json::Value* member = Utils::jsonMemberToWrite(*section, kLevels[k]);
        if (member == nullptr)
            return false;
        *member = Json::Value(static_cast<Json::UInt>(c.in[8 + k]));
    }
    const int32_t numbers[7] = {(c.in[6] & kTimeFlag) ? 1 : 0, c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5]};
    Json::Value* member = Utils::jsonMemberToWrite(*section, "TimeSection");
    if (member == nullptr)
        return false;
    *member = Json::Value(formatTimeSection(numbers));
    return true;
}

// Section 0's gain is the day ("Snapshot") gain, section 1's the night one:
// bits 0..6 "Gain", bit 7 "GainAuto".
bool gain(FieldContext& c)
{
    if (c.toRecord) {
        const Json::Value& options = Utils::jsonPath(c.tables, c.path);
        uint8_t b = static_cast<uint8_t>(Utils::jsonToWidth(Utils::jsonMember(options, "Gain"), 8));
        c.out[0] = Utils::jsonToTruth(Utils::jsonMember(options, "GainAuto")) ? (b | kGainAuto) : (b & ~kGainAuto);
        return true;
    }
    Json::Value* options = Utils::jsonPathToWrite(*c.writable, c.path);
    Json::Value* value = options ? Utils::jsonMemberToWrite(*options, "Gain") : nullptr;
    Json::Value* automatic = options ? Utils::jsonMemberToWrite(*options, "GainAuto") : nullptr;
    if (value == nullptr || automatic == nullptr)
        return false;
    *value = Json::Value(static_cast<Json::UInt>(c.in[0] & ~kGainAuto));
    *automatic = Json::Value((c.in[0] & kGainAuto) != 0);
    return true;
}

const TableSpec kColourTables[] = {{"VideoColor"}, {"VideoInOptions"}};

const FieldSpec kColourFields[] = {
    Field::repeat(Field::hook(8, 12, "VideoColor[{ch}][{i}]", &colourSection), 2, 16),
    Field::hook(20, 1, "VideoInOptions[{ch}].Snapshot", &gain),
    Field::hook(36, 1, "VideoInOptions[{ch}].NightOptions", &gain),
};

}  // namespace

const RecordSpec kColourRecord{"ColorConfig", kRecordSize, kColourTables, kColourFields, kRecordSize, kRecordCount};

int getColorConfig(uint8_t* record, int channel, const Json::Value& tables)
{
    int n = CDVRIPMagicBox::instance()->getChannelCount();
    const Json::Value& colours = Utils::jsonMember(tables, "VideoColor");
    if (record == nullptr || channel < 0 || channel >= n || !Utils::jsonIsArrayOrNull(colours) ||
        colours.size() < static_cast<Json::ArrayIndex>(n))
        return 1;
    return recordFromTables(kColourRecord, tables, record, kRecordSize, channel, n);
}

int queryColorConfig(ConfigRequest& request)
{
    std::vector<uint8_t> records(kRecordCount * kRecordSize, 0);
    const char* operation = "Zolva::DVRIP::CmdsConfigUpdate::OnQueryColorCfg";
    CConfigAccess access(operation);
    if (!access)
        return -1;
    Json::Value tables(Json::objectValue);
    if (!access.read("VideoColor", tables["VideoColor"])) {
        DVRIP_ERROR("%s::%s:%d Failed to get VideoColor!\n", __FILE__, operation, __LINE__);
        return -1;
    }
    if (!access.read("VideoInOptions", tables["VideoInOptions"])) {
        DVRIP_ERROR("%s::%s:%d Failed to get VideoInOptions!\n", __FILE__, operation, __LINE__);
        return -1;
    }
    const Json::Value& colours = tables["VideoColor"];
    for (int c = 0; c < kRecordCount; ++c) {
        if (Utils::jsonIsArrayOrNull(colours) && Utils::jsonIndex(colours, c).isNull())
            continue;
        getColorConfig(records.data() + static_cast<size_t>(c) * kRecordSize, c, tables);
    }
    request.appendRecord(records.data(), static_cast<uint32_t>(records.size()));
    return 0;
}

int changeColorConfig(ConfigRequest& request)
{
    if (request.extLength != kRecordCount * kRecordSize)
        return 4;
    return CDVRIPConfigManager::instance()->setRecord(kColourRecord, request.ext, request.extLength, -1);
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
