#include "dvrip/src/config/EncodeRecords.h"

#include <cmath>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IMagicBox.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/CaptureSize.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/ConfigNames.h"
#include "dvrip/src/config/ElementBackup.h"
#include "dvrip/src/config/RecordEngine.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

constexpr uint32_t kRecordSize = 180;
constexpr uint16_t kMaxGop = 150;
constexpr uint16_t kMaxTitleCoordinate = 8191;

const NameValue kBitRateControlNames[] = {{"CBR", 0}, {"VBR", 1}, {"MBR", 2}, {nullptr, 0}};
// Snapshot quality levels 1..6 in percent.
constexpr uint8_t kSnapPercents[] = {10, 30, 50, 60, 80, 100};

// A stream's or snapshot's picture size <-> its capture-size code (255
// when the table lacks the size). A code the table lacks leaves the size.
bool pictureSize(FieldContext& c)
{
    if (c.toRecord) {
        const Json::Value& video = Utils::jsonPath(c.tables, c.path);
        int width = static_cast<int32_t>(Utils::jsonToWidth(Utils::jsonMember(video, "Width"), 32));
        int height = static_cast<int32_t>(Utils::jsonToWidth(Utils::jsonMember(video, "Height"), 32));
        c.out[0] = static_cast<uint8_t>(getCaptureSizeByResolution(width, height));
        return true;
    }
    CaptureSize size{};
    if (getResolutionByCaptureSize(&size, c.in[0]) != 0)
        return true;
    return writeTables(c, c.path + ".Width", Json::Value(static_cast<Json::Int>(size.width))) &&
           writeTables(c, c.path + ".Height", Json::Value(static_cast<Json::Int>(size.height)));
}

// The compression of main stream 0; a change gives it to the extra streams
// too.
bool compression(FieldContext& c)
{
    if (c.toRecord) {
        const Json::Value& v = Utils::jsonPath(c.tables, c.path);
        const NameValue* row = v.isString() ? findNameValueByName(kCompressionNames, v.asCString()) : nullptr;
        if (row == nullptr) {
            DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
            return false;
        }
        c.out[0] = static_cast<uint8_t>(row->value);
        return true;
    }
    const NameValue* row = findNameValueByValue(kCompressionNames, c.in[0]);
    if (row == nullptr) {
        DVRIP_TRACE("CDVRIPConfigManager::EncodeConfigParseOut>>>>>error MainFormat videoTypes !!!\n");
        return false;
    }
    Json::Value name(row->name);
    if (!writeTables(c, c.path, name))
        return false;
    for (int i = 0; i < 3; ++i) {
        std::string path = "Encode[" + std::to_string(c.channel) + "].ExtraFormat[" + std::to_string(i) +
                           "].Video.Compression";
        if (!writeTables(c, path, name))
            return false;
    }
    return true;
}

// The low byte of a real's integer part (toward zero); 0 where it has none.
uint8_t lowByteOf(float value)
{
    double d = std::trunc(static_cast<double>(value));
    if (!std::isfinite(d))
        return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(std::fmod(d, 256.0)));
}

// Snapshot rate: below 128 pictures per second; 256 - n for one picture
// every n seconds.
bool snapRate(FieldContext& c)
{
    if (c.toRecord) {
        float fps = static_cast<float>(Utils::jsonToDouble(Utils::jsonPath(c.tables, c.path)));
        if (fps > 0 && fps <= 1) {
            float period = 1.0f / fps;
            double whole = std::floor(static_cast<double>(period));
            // A rate too small for a float period has no picture at all.
            int n = std::isfinite(whole) ? static_cast<int>(std::fmod(whole, 256.0)) : 0;
            if (period - whole > 0.9)
                ++n;
            c.out[0] = static_cast<uint8_t>(256 - n);
        } else {
            c.out[0] = lowByteOf(fps);
        }
        return true;
    }
    if (c.in[0] >= 128)
        return writeTables(c, c.path, Json::Value(static_cast<double>(1.0f / static_cast<float>(256 - c.in[0]))));
    return writeTables(c, c.path, Json::Value(static_cast<Json::Int>(c.in[0])));
}

// Snapshot quality: JSON level 1..6 <-> percent.
bool snapQuality(FieldContext& c)
{
    if (c.toRecord) {
        uint32_t level = static_cast<uint32_t>(Utils::jsonToWidth(Utils::jsonPath(c.tables, c.path), 32));
        if (level == 0 || level > 6)
            level = 4;
        c.out[0] = kSnapPercents[level - 1];
        return true;
    }
    uint8_t percent = c.in[0];
    if (percent < 10 || percent > 100)
        percent = 60;
    for (int i = 0; i < 6; ++i)
        if (kSnapPercents[i] == percent)
            return writeTables(c, c.path, Json::Value(static_cast<Json::Int>(i + 1)));
    DVRIP_TRACE("***************DO NOT SUPPORT\n");
    return true;
}

#define VL_STREAM(base, kind)                                                                                  \
    Field::repeat(Field::bit(base + 4, 1, 0, "Encode[{ch}]." kind "[{i}].VideoEnable"), 3, 8),                  \
        Field::repeat(Field::bit(base + 4, 1, 1, "Encode[{ch}]." kind "[{i}].AudioEnable"), 3, 8),             \
        Field::repeat(Field::enumeration(base + 1, 1, "Encode[{ch}]." kind "[{i}].Video.BitRateControl",        \
                                         kBitRateControlNames),                                                 \
                      3, 8),                                                                                    \
        Field::repeat(Field::hook(base, 1, "Encode[{ch}]." kind "[{i}].Video", &pictureSize), 3, 8),           \
        Field::repeat(Field::u8(base + 2, "Encode[{ch}]." kind "[{i}].Video.Quality", fieldSignedJson), 3, 8), \
        Field::repeat(Field::u8(base + 3, "Encode[{ch}]." kind "[{i}].Video.FPS", fieldSignedJson), 3, 8),     \
        Field::repeat(Field::u16(base + 6, "Encode[{ch}]." kind "[{i}].Video.BitRate", fieldSignedJson), 3, 8), \
        Field::repeat(Field::limited(Field::u8(base + 5, "Encode[{ch}]." kind "[{i}].Video.GOP", fieldSignedJson), \
                                     1, kMaxGop),                                                               \
                      3, 8)

#define VL_TITLE(base, name)                                                                            \
    Field::colour(base, "VideoWidget[{ch}]." name ".FrontColor"),                                       \
        Field::colour(base + 4, "VideoWidget[{ch}]." name ".BackColor"),                                \
        Field::repeat(Field::limited(Field::u16(base + 8, "VideoWidget[{ch}]." name ".Rect[{i}]"), 0,           \
                                     kMaxTitleCoordinate),                                                      \
                      4, 2),                                                                                    \
        Field::boolean(base + 16, 1, "VideoWidget[{ch}]." name ".EncodeBlend")

const TableSpec kEncodeTables[] = {{"Encode"}, {"VideoWidget"}};

const FieldSpec kEncodeFields[] = {
    VL_STREAM(8, "MainFormat"),
    VL_STREAM(32, "ExtraFormat"),
    Field::repeat(Field::hook(116, 1, "Encode[{ch}].SnapFormat[{i}].Video", &pictureSize), 2, 8),
    Field::repeat(Field::hook(118, 1, "Encode[{ch}].SnapFormat[{i}].Video.Quality", &snapQuality), 2, 8),
    Field::repeat(Field::hook(119, 1, "Encode[{ch}].SnapFormat[{i}].Video.FPS", &snapRate), 2, 8),
    Field::hook(56, 1, "Encode[{ch}].MainFormat[0].Video.Compression", &compression),
    // The first privacy cover is shown here and changed through its own type.
    Field::getOnly(Field::boolean(57, 1, "VideoWidget[{ch}].Covers[0].EncodeBlend")),
    Field::getOnly(Field::repeat(Field::u32(60, "VideoWidget[{ch}].Covers[0].Rect[{i}]"), 4, 4)),
    VL_TITLE(76, "TimeTitle"),
    Field::bit(93, 1, 0, "VideoWidget[{ch}].TimeTitle.ShowWeek"),
    VL_TITLE(96, "ChannelTitle"),
};

#undef VL_STREAM
#undef VL_TITLE

constexpr uint64_t kEncodeTable = 1u << 0;
constexpr uint64_t kVideoWidgetTable = 1u << 1;

}  // namespace

const RecordSpec kEncodeRecord{"EncodeConfig", kRecordSize, kEncodeTables, kEncodeFields, kRecordSize};

int getEncodeConfig(uint8_t* record, int channel, const Json::Value& tables)
{
    int n = CDVRIPMagicBox::instance()->getChannelCount();
    if (record == nullptr || channel < 0 || channel >= n)
        return 1;
    recordFromTables(kEncodeRecord, tables, record, kRecordSize, channel, n, kEncodeTable);
    recordFromTables(kEncodeRecord, tables, record, kRecordSize, channel, n, kVideoWidgetTable);
    return 0;
}

int setEncodeConfig(const uint8_t* records, uint32_t length, int channel)
{
    int n = CDVRIPMagicBox::instance()->getChannelCount();
    int first = 0;
    int count = 0;
    if (records == nullptr || !channelWalk(kEncodeRecord, channel, n, length, first, count))
        return 1;
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::setEncodeConfig");
    Json::Value tables(Json::objectValue);
    if (!access || !access.read("Encode", tables["Encode"]) || !access.read("VideoWidget", tables["VideoWidget"]))
        return 1;
    bool box = static_cast<bool>(Component::getLocalInstance<Manager::IMagicBox>());
    if (!box)
        DVRIP_TRACE("%s::%s:%d Failed to get magic box component!\n", __FILE__,
                    "Zolva::DVRIP::CDVRIPConfigManager::EncodeConfigParseOut", __LINE__);
    bool refused = false;
    for (int k = 0; k < count; ++k) {
        int c = first + k;
        ElementBackup encode(tables["Encode"], c);
        ElementBackup widget(tables["VideoWidget"], c);
        const uint8_t* record = records + static_cast<size_t>(k) * kRecordSize;
        if (!box || recordToTables(kEncodeRecord, record, kRecordSize, tables, c, n) != 0) {
            encode.restore();
            widget.restore();
            refused = true;
        }
    }
    access.write("Encode", tables["Encode"]);
    access.write("VideoWidget", tables["VideoWidget"]);
    return access.result() | (refused ? kValidateFailed : 0);
}

int queryEncodeConfig(ConfigRequest& request)
{
    int n = CDVRIPMagicBox::instance()->getChannelCount();
    std::vector<uint8_t> records(static_cast<size_t>(n) * kRecordSize, 0);
    const char* operation = "Zolva::DVRIP::CmdsConfigUpdate::OnQueryCaptureCfg";
    CConfigAccess access(operation);
    if (!access)
        return -1;
    Json::Value tables(Json::objectValue);
    Json::Value& encode = tables["Encode"];
    Json::Value& widget = tables["VideoWidget"];
    if (!access.read("Encode", encode) || !Utils::jsonIsArrayOrNull(encode)) {
        DVRIP_ERROR("%s::%s:%d Failed to get config 'Encode' !\n", __FILE__, operation, __LINE__);
        return -1;
    }
    if (!access.read("VideoWidget", widget) || !Utils::jsonIsArrayOrNull(widget)) {
        DVRIP_ERROR("%s::%s:%d Failed to get config 'VideoWidget' !\n", __FILE__, operation, __LINE__);
        return -1;
    }
    for (int c = 0; c < n; ++c) {
        if (static_cast<Json::ArrayIndex>(c) >= encode.size() || static_cast<Json::ArrayIndex>(c) >= widget.size()) {
            DVRIP_ERROR("%s::%s:%d not has config 'VideoWidget' or 'Encode' of channel[%d] !\n", __FILE__, operation,
                        __LINE__, c);
            break;
        }
        getEncodeConfig(records.data() + static_cast<size_t>(c) * kRecordSize, c, tables);
    }
    request.appendRecord(records.data(), static_cast<uint32_t>(records.size()));
    return 0;
}

int changeEncodeConfig(ConfigRequest& request)
{
    uint64_t needed = static_cast<uint64_t>(CDVRIPMagicBox::instance()->getChannelCount()) * kRecordSize;
    if (request.extLength < needed)
        return 4;
    return setEncodeConfig(request.ext, request.extLength, -1);
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
