#include "dvrip/src/compact/f5compact/f5configs/CfgEncodeProcessor.h"

#include <climits>
#include <cstdint>
#include <initializer_list>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/f5compact/f5configs/F5Json.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

using F5Json::copyMember;
using F5Json::element;
using F5Json::isBool;
using F5Json::isInt;
using F5Json::isString;
using F5Json::member;
using F5Json::passes;
using Utils::jsonHasMember;
using Utils::jsonIndex;
using Utils::jsonIsArrayOrNull;
using Utils::jsonIsObjectOrNull;
using Utils::jsonMember;

#define ENCODE_FN(name) "Zolva::DVRIP::CfgEncodeProcessor::" name

// The caller word of the submissions: not the local one, so the
// configuration manager acknowledges them without storing.
constexpr int kCallerWord = 0;

void logError(const char* function, int line, const char* text)
{
    DVRIP_ERROR("%s::%s:%d %s", __FILE__, function, line, text);
}

// Stream "Video" members that pass unchanged, both ways ("FPS" is encoded).
struct MemberRow {
    const char* name;
    F5Json::Test test;
};
const MemberRow kVideoRows[] = {
    {"Compression", &isString}, {"Width", &isInt},   {"Height", &isInt},  {"BitRateControl", &isString},
    {"BitRate", &isInt},        {"GOP", &isInt},     {"Quality", &isInt}, {"Pack", &isString},
};

const char* const kColourNames[] = {"Red", "Green", "Blue", "Alpha"};
const char* const kRectNames[] = {"Left", "Top", "Right", "Bottom"};
const char* const kVideoColorNames[] = {"Brightness", "Contrast", "Saturation", "Hue"};

// Audio compressions whose stored name differs from the F5 one.
struct AudioName {
    const char* stored;
    const char* f5;
};
const AudioName kAudioNames[] = {{"G.711A", "G711A"}, {"G.711Mu", "G711U"}};

std::string audioName(const std::string& name, bool toF5)
{
    for (const AudioName& row : kAudioNames) {
        if (name == (toF5 ? row.stored : row.f5))
            return toF5 ? row.f5 : row.stored;
    }
    return name;
}

bool isNumber(const Json::Value& v)
{
    switch (v.type()) {
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
        return true;
    default:
        return false;
    }
}

bool isReal(const Json::Value& v)
{
    return v.type() == Json::realValue;
}

// Present as an array (or null).
bool hasArray(const Json::Value& v, const char* key)
{
    return jsonHasMember(v, key) && jsonIsArrayOrNull(jsonMember(v, key));
}

// [a, b, c, d] -> {names[0]: a, ...}.
bool array2Struct(Json::Value& f5, const Json::Value& stored, const char* const (&names)[4], const char* function,
                  const char* failure)
{
    if (!stored.isArray() || stored.size() < 4) {
        logError(function, __LINE__, failure);
        return false;
    }
    Json::Value out(Json::objectValue);
    for (Json::ArrayIndex k = 0; k < 4; ++k)
        out[names[k]] = stored[k];
    f5 = out;
    return true;
}

// {names[0]: a, ...} -> the elements of the stored array that f5 names.
bool struct2Array(const Json::Value& f5, Json::Value& stored, const char* const (&names)[4], const char* function,
                  const char* failure)
{
    if (!jsonIsObjectOrNull(f5)) {
        logError(function, __LINE__, failure);
        return false;
    }
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
        if (!jsonHasMember(f5, names[k]))
            continue;
        Json::Value* place = element(&stored, k);
        if (place == nullptr)
            ok = false;
        else
            *place = jsonMember(f5, names[k]);
    }
    return ok;
}

}  // namespace

int CfgEncodeProcessor::Cfg2Table(Json::Value& table, int index, int type)
{
    if (!checkConversion(ENCODE_FN("Cfg2Table"), index, type, table))
        return 0;
    Component::TComPtr<Manager::IConfigManager> config =
        configManager(ENCODE_FN("Cfg2Table"), "config manager component");
    if (!config)
        return 0;
    Json::Value encode, widget, videoIn, colour;
    bool gotEncode = config->getConfig("Encode", encode);
    bool gotWidget = config->getConfig("VideoWidget", widget);
    bool gotVideoIn = config->getConfig("VideoIn", videoIn);
    bool gotColour = config->getConfig("VideoColor", colour);

    if (!jsonIsArrayOrNull(table))
        table = Json::Value(Json::arrayValue);
    if (gotVideoIn && !videoIn.isNull())
        videoIn2Table(table, videoIn);
    if (gotEncode && !encode.isNull())
        encode2Table(table, encode);
    if (gotWidget || !widget.isNull())
        videoWidget2Table(table, widget);
    if (gotColour || !colour.isNull())
        videoColor2Table(table, colour);
    return 1;
}

int CfgEncodeProcessor::Table2Cfg(Json::Value& table, int index, int type)
{
    if (!checkConversion(ENCODE_FN("Table2Cfg"), index, type, table))
        return 0;
    Component::TComPtr<Manager::IConfigManager> config =
        configManager(ENCODE_FN("Table2Cfg"), "config manager component");
    if (!config)
        return 0;
    Json::Value t = table;
    if (!jsonIsArrayOrNull(table)) {
        // A single channel's element: it is channel 1's, whatever channel
        // the request named.
        t = Json::Value(Json::arrayValue);
        t.append(table);
    }
    Json::Value encode, widget, videoIn, colour;
    bool gotEncode = config->getConfig("Encode", encode);
    bool gotWidget = config->getConfig("VideoWidget", widget);
    bool gotVideoIn = config->getConfig("VideoIn", videoIn);
    bool gotColour = config->getConfig("VideoColor", colour);

    // Each table is converted in its own copy and submitted whole; once a
    // submission is refused the later tables are not sent.
    bool result = true;
    if (gotVideoIn && !videoIn.isNull()) {
        table2VideoIn(t, videoIn);
        result = result && submit(config, "VideoIn", videoIn, kCallerWord);
    }
    if (gotEncode && !encode.isNull()) {
        table2Encode(t, encode);
        result = result && submit(config, "Encode", encode, kCallerWord);
    }
    if (gotWidget || !widget.isNull()) {
        table2VideoWidget(t, widget);
        result = result && submit(config, "VideoWidget", widget, kCallerWord);
    }
    if (gotColour || !colour.isNull()) {
        table2VideoColor(t, colour);
        result = result && submit(config, "VideoColor", colour, kCallerWord);
    }
    return result ? 1 : 0;
}

bool CfgEncodeProcessor::videoIn2Table(Json::Value& table, const Json::Value& videoIn)
{
    if (!jsonIsArrayOrNull(videoIn)) {
        logError(ENCODE_FN("videoIn2Table"), __LINE__, "videoin format is not array!\n");
        return false;
    }
    for (Json::ArrayIndex i = 0; i < videoIn.size(); ++i) {
        Json::Value* out = element(&table, i);
        if (Json::Value* chn = member(out, "Chn"))
            *chn = Json::UInt(i + 1);
        copyMember(videoIn[i], "Name", out, "Name", &isString);
    }
    return true;
}

bool CfgEncodeProcessor::table2VideoIn(const Json::Value& t, Json::Value& videoIn)
{
    if (!jsonIsArrayOrNull(t)) {
        logError(ENCODE_FN("table2VideoIn"), __LINE__, "f5 videoin format is not array!\n");
        return false;
    }
    const int channels = CDVRIPMagicBox::instance()->getChannelCount();
    for (const Json::Value& e : t) {
        const Json::Value& chn = jsonMember(e, "Chn");
        if (!isInt(chn) || !jsonMember(e, "Name").isString())
            continue;
        // A channel the device does not have names nothing.
        int n = chn.asInt();
        if (n < 1 || n > channels)
            continue;
        copyMember(e, "Name", element(&videoIn, n - 1), "Name", &isString);
    }
    return true;
}

bool CfgEncodeProcessor::encode2Table(Json::Value& table, const Json::Value& encode)
{
    if (!jsonIsArrayOrNull(encode)) {
        logError(ENCODE_FN("encode2Table"), __LINE__, "encode format is not array!\n");
        return false;
    }
    for (Json::ArrayIndex i = 0; i < encode.size(); ++i) {
        const Json::Value& channel = encode[i];
        if (jsonHasMember(channel, "MainFormat")) {
            const Json::Value& main = jsonMember(channel, "MainFormat");
            const Json::Value& audio = jsonMember(jsonIndex(main, 0), "Audio");
            const Json::Value& compression = jsonMember(audio, "Compression");
            if (audio.isObject() && compression.isString()) {
                if (Json::Value* format = member(member(element(&table, i), "Audio"), "Format"))
                    *format = audioName(compression.asString(), true);
            }
            if (Json::Value* out = member(element(&table, i), "MainFormat")) {
                processAudioE2T(*out, main);
                processVideoE2T(*out, main);
            }
        }
        if (hasArray(channel, "ExtraFormat")) {
            if (Json::Value* out = member(element(&table, i), "ExtraFormat")) {
                processAudioE2T(*out, jsonMember(channel, "ExtraFormat"));
                processVideoE2T(*out, jsonMember(channel, "ExtraFormat"));
            }
        }
        if (hasArray(channel, "SnapFormat")) {
            if (Json::Value* out = member(element(&table, i), "SnapFormat"))
                processVideoE2T(*out, jsonMember(channel, "SnapFormat"));
        }
    }
    return true;
}

bool CfgEncodeProcessor::processAudioE2T(Json::Value& f5, const Json::Value& streams)
{
    if (!jsonIsArrayOrNull(streams)) {
        logError(ENCODE_FN("processAudioE2T"), __LINE__, "encode format is not array!\n");
        return false;
    }
    for (Json::ArrayIndex j = 0; j < streams.size(); ++j) {
        if (passes(streams[j], "AudioEnable", &isBool))
            copyMember(streams[j], "AudioEnable", element(&f5, j), "AudioEn", &isBool);
    }
    return true;
}

bool CfgEncodeProcessor::processVideoE2T(Json::Value& f5, const Json::Value& streams)
{
    if (!jsonIsArrayOrNull(streams)) {
        logError(ENCODE_FN("processVideoE2T"), __LINE__, "encode format is not array!\n");
        return false;
    }
    for (Json::ArrayIndex j = 0; j < streams.size(); ++j) {
        const Json::Value& stream = streams[j];
        const Json::Value& video = jsonMember(stream, "Video");
        if (!jsonIsObjectOrNull(video))
            continue;
        if (passes(stream, "VideoEnable", &isBool))
            copyMember(stream, "VideoEnable", element(&f5, j), "VideoEn", &isBool);
        for (const MemberRow& row : kVideoRows) {
            if (passes(video, row.name, row.test))
                copyMember(video, row.name, member(element(&f5, j), "Video"), row.name, row.test);
        }
        if (passes(video, "FPS", &isReal)) {
            if (Json::Value* fps = member(member(element(&f5, j), "Video"), "FPS"))
                processFPSE2T(*fps, jsonMember(video, "FPS"));
        }
    }
    return true;
}

bool CfgEncodeProcessor::processFPSE2T(Json::Value& f5, const Json::Value& fps)
{
    // 0 has no seconds per frame, and a rate whose encoding leaves 32 bits
    // is no rate; both are refused like a negative one.
    constexpr double kLimit = 2147483648.0;
    double rate = fps.type() == Json::realValue ? fps.asDouble() : -1.0;
    if (!(rate > 0.0) || rate >= kLimit || (rate < 1.0 && 1.0 / rate + 0.5 >= kLimit)) {
        logError(ENCODE_FN("processFPSE2T"), __LINE__, "Invalid fps format.\n");
        return false;
    }
    if (rate >= 1.0)
        f5 = static_cast<Json::Int>(rate);
    else
        f5 = -static_cast<Json::Int>(1.0 / rate + 0.5);
    return true;
}

bool CfgEncodeProcessor::processFPST2E(const Json::Value& f5, Json::Value& fps)
{
    if (!isInt(f5)) {
        logError(ENCODE_FN("processFPST2E"), __LINE__, "fps is not int!\n");
        return false;
    }
    int n = f5.asInt();
    if (n == INT_MIN) {
        logError(ENCODE_FN("processFPST2E"), __LINE__, "Invalid fps format.\n");
        return false;
    }
    fps = n >= 0 ? static_cast<double>(n) : 1.0 / -n;
    return true;
}

bool CfgEncodeProcessor::table2Encode(const Json::Value& t, Json::Value& encode)
{
    if (!jsonIsArrayOrNull(t)) {
        logError(ENCODE_FN("table2Encode"), __LINE__, "encode format is not array!\n");
        return false;
    }
    for (Json::ArrayIndex i = 0; i < t.size(); ++i) {
        const Json::Value& in = t[i];
        // Only a channel whose element names its audio format has the
        // compression of its streams changed.
        std::string compression;
        const Json::Value& audio = jsonMember(in, "Audio");
        const bool hasFormat = audio.isObject() && jsonMember(audio, "Format").isString();
        if (hasFormat)
            compression = audioName(jsonMember(audio, "Format").asString(), false);
        const std::string* audioCompression = hasFormat ? &compression : nullptr;

        if (jsonHasMember(in, "MainFormat")) {
            if (Json::Value* streams = member(element(&encode, i), "MainFormat")) {
                processAudioT2E(jsonMember(in, "MainFormat"), *streams, audioCompression);
                processVideoT2E(jsonMember(in, "MainFormat"), *streams);
            }
        }
        const Json::Value& stored = jsonIndex(encode, i);
        if (hasArray(stored, "ExtraFormat")) {
            Json::Value& streams = encode[i]["ExtraFormat"];
            processAudioT2E(jsonMember(in, "ExtraFormat"), streams, audioCompression);
            processVideoT2E(jsonMember(in, "ExtraFormat"), streams);
        }
        if (hasArray(jsonIndex(encode, i), "SnapFormat"))
            processVideoT2E(jsonMember(in, "SnapFormat"), encode[i]["SnapFormat"]);
    }
    return true;
}

bool CfgEncodeProcessor::processAudioT2E(const Json::Value& f5, Json::Value& streams, const std::string* compression)
{
    if (!jsonIsArrayOrNull(f5)) {
        logError(ENCODE_FN("processAudioT2E"), __LINE__, "encode format is not array!\n");
        return false;
    }
    for (Json::ArrayIndex j = 0; j < f5.size(); ++j) {
        if (compression != nullptr) {
            if (Json::Value* place = member(member(element(&streams, j), "Audio"), "Compression"))
                *place = *compression;
        }
        if (passes(f5[j], "AudioEn", &isBool))
            copyMember(f5[j], "AudioEn", element(&streams, j), "AudioEnable", &isBool);
    }
    return true;
}

bool CfgEncodeProcessor::processVideoT2E(const Json::Value& f5, Json::Value& streams)
{
    if (!jsonIsArrayOrNull(f5)) {
        logError(ENCODE_FN("processVideoT2E"), __LINE__, "encode format is not array!\n");
        return false;
    }
    for (Json::ArrayIndex j = 0; j < f5.size(); ++j) {
        const Json::Value& video = jsonMember(f5[j], "Video");
        if (!jsonIsObjectOrNull(video))
            continue;
        for (const MemberRow& row : kVideoRows) {
            if (passes(video, row.name, row.test))
                copyMember(video, row.name, member(element(&streams, j), "Video"), row.name, row.test);
        }
        if (passes(video, "FPS", &isNumber)) {
            if (Json::Value* fps = member(member(element(&streams, j), "Video"), "FPS"))
                processFPST2E(jsonMember(video, "FPS"), *fps);
        }
    }
    return true;
}

bool CfgEncodeProcessor::videoWidget2Table(Json::Value& table, const Json::Value& videoWidget)
{
    if (!jsonIsArrayOrNull(videoWidget)) {
        logError(ENCODE_FN("videoWidget2Table"), __LINE__, "videowidget is not array!\n");
        return false;
    }
    for (Json::ArrayIndex i = 0; i < videoWidget.size(); ++i) {
        const Json::Value& widget = videoWidget[i];
        if (jsonHasMember(widget, "ChannelTitle")) {
            if (Json::Value* out = member(element(&table, i), "ChnTitle"))
                processTitleE2T(*out, jsonMember(widget, "ChannelTitle"));
        }
        if (jsonHasMember(widget, "TimeTitle")) {
            if (Json::Value* out = member(element(&table, i), "TimeTitle"))
                processTitleE2T(*out, jsonMember(widget, "TimeTitle"));
        }
        if (jsonHasMember(widget, "Covers")) {
            if (Json::Value* out = member(element(&table, i), "Covers"))
                processCoverE2T(*out, jsonMember(widget, "Covers"));
        }
    }
    return true;
}

bool CfgEncodeProcessor::processTitleE2T(Json::Value& f5, const Json::Value& title)
{
    for (const char* name : {"FrontColor", "BackColor"}) {
        if (!jsonHasMember(title, name))
            continue;
        if (Json::Value* out = member(&f5, name))
            colorArray2Struct(*out, jsonMember(title, name));
    }
    if (jsonHasMember(title, "Rect")) {
        if (Json::Value* out = member(&f5, "Rect"))
            rectArray2Struct(*out, jsonMember(title, "Rect"));
    }
    return true;
}

bool CfgEncodeProcessor::processCoverE2T(Json::Value& f5, const Json::Value& covers)
{
    if (!jsonIsArrayOrNull(covers)) {
        logError(ENCODE_FN("processCoverE2T"), __LINE__, "cover is not array!\n");
        return false;
    }
    if (Json::Value* total = member(&f5, "TotalBlocks"))
        *total = Json::UInt(covers.size());
    for (Json::ArrayIndex j = 0; j < covers.size(); ++j) {
        const Json::Value& cover = covers[j];
        for (const char* name : {"PreviewBlend", "EncodeBlend"}) {
            if (passes(cover, name, &isBool))
                copyMember(cover, name, element(member(&f5, "CoverBlock"), j), name, &isBool);
        }
        if (hasArray(cover, "FrontColor")) {
            if (Json::Value* out = member(element(member(&f5, "CoverBlock"), j), "Color"))
                colorArray2Struct(*out, jsonMember(cover, "FrontColor"));
        }
        if (hasArray(cover, "Rect")) {
            if (Json::Value* out = member(element(member(&f5, "CoverBlock"), j), "Rect"))
                rectArray2Struct(*out, jsonMember(cover, "Rect"));
        }
    }
    return true;
}

bool CfgEncodeProcessor::colorArray2Struct(Json::Value& f5, const Json::Value& colour)
{
    return array2Struct(f5, colour, kColourNames, ENCODE_FN("colorArray2Struct"), "color format is invalid!\n");
}

bool CfgEncodeProcessor::rectArray2Struct(Json::Value& f5, const Json::Value& rect)
{
    return array2Struct(f5, rect, kRectNames, ENCODE_FN("rectArray2Struct"), "rect format is invalid!\n");
}

bool CfgEncodeProcessor::table2VideoWidget(const Json::Value& t, Json::Value& videoWidget)
{
    if (!jsonIsArrayOrNull(t)) {
        logError(ENCODE_FN("table2VideoWidget"), __LINE__, "table is not array!\n");
        return false;
    }
    for (Json::ArrayIndex i = 0; i < t.size(); ++i) {
        const Json::Value& in = t[i];
        if (jsonHasMember(in, "ChnTitle")) {
            if (Json::Value* title = member(element(&videoWidget, i), "ChannelTitle"))
                processTitleT2E(jsonMember(in, "ChnTitle"), *title);
        }
        if (jsonHasMember(in, "TimeTitle")) {
            if (Json::Value* title = member(element(&videoWidget, i), "TimeTitle"))
                processTitleT2E(jsonMember(in, "TimeTitle"), *title);
        }
        if (jsonHasMember(in, "Covers")) {
            if (Json::Value* covers = member(element(&videoWidget, i), "Covers"))
                processsCoverT2E(jsonMember(in, "Covers"), *covers);
        }
    }
    return true;
}

bool CfgEncodeProcessor::processTitleT2E(const Json::Value& f5, Json::Value& title)
{
    for (const char* name : {"FrontColor", "BackColor"}) {
        if (!jsonHasMember(f5, name))
            continue;
        if (Json::Value* out = member(&title, name))
            colorStruct2Array(jsonMember(f5, name), *out);
    }
    if (jsonHasMember(f5, "Rect")) {
        if (Json::Value* out = member(&title, "Rect"))
            rectStruct2Array(jsonMember(f5, "Rect"), *out);
    }
    return true;
}

bool CfgEncodeProcessor::processsCoverT2E(const Json::Value& f5, Json::Value& covers)
{
    const Json::Value& total = jsonMember(f5, "TotalBlocks");
    const Json::Value& blocks = jsonMember(f5, "CoverBlock");
    if (!isInt(total) || !jsonIsArrayOrNull(blocks)) {
        logError(ENCODE_FN("processsCoverT2E"), __LINE__, "f5 cover format is invalid!\n");
        return false;
    }
    const int count = total.asInt();
    if (static_cast<int64_t>(blocks.size()) < count) {
        logError(ENCODE_FN("processsCoverT2E"), __LINE__,
                 "TotalBlocks is bigger than actual CoverBlock array size!\n");
        return false;
    }
    for (int j = 0; j < count; ++j) {
        const Json::Value& block = blocks[j];
        for (const char* name : {"PreviewBlend", "EncodeBlend"}) {
            if (passes(block, name, &isBool))
                copyMember(block, name, element(&covers, j), name, &isBool);
        }
        if (jsonHasMember(block, "Color") && jsonIsObjectOrNull(jsonMember(block, "Color"))) {
            if (Json::Value* out = member(element(&covers, j), "FrontColor"))
                colorStruct2Array(jsonMember(block, "Color"), *out);
        }
        if (jsonHasMember(block, "Rect") && jsonIsObjectOrNull(jsonMember(block, "Rect"))) {
            if (Json::Value* out = member(element(&covers, j), "Rect"))
                rectStruct2Array(jsonMember(block, "Rect"), *out);
        }
    }
    return true;
}

bool CfgEncodeProcessor::colorStruct2Array(const Json::Value& f5, Json::Value& colour)
{
    return struct2Array(f5, colour, kColourNames, ENCODE_FN("colorStruct2Array"), "f5 color format is invalid!\n");
}

bool CfgEncodeProcessor::rectStruct2Array(const Json::Value& f5, Json::Value& rect)
{
    return struct2Array(f5, rect, kRectNames, ENCODE_FN("rectStruct2Array"), "f5 rect format is invalid!\n");
}

bool CfgEncodeProcessor::videoColor2Table(Json::Value& table, const Json::Value& videoColor)
{
    if (!jsonIsArrayOrNull(videoColor)) {
        logError(ENCODE_FN("videoColor2Table"), __LINE__, "Video color is not array!\n");
        return false;
    }
    for (Json::ArrayIndex i = 0; i < videoColor.size(); ++i) {
        if (!jsonIsArrayOrNull(videoColor[i]))
            continue;
        const Json::Value& settings = jsonIndex(videoColor[i], 0);
        for (const char* name : kVideoColorNames) {
            if (passes(settings, name, &isInt))
                copyMember(settings, name, member(element(&table, i), "VideoColor"), name, &isInt);
        }
    }
    return true;
}

bool CfgEncodeProcessor::table2VideoColor(const Json::Value& t, Json::Value& videoColor)
{
    if (!jsonIsArrayOrNull(t)) {
        logError(ENCODE_FN("table2VideoColor"), __LINE__, "Video color is not array!\n");
        return false;
    }
    for (Json::ArrayIndex i = 0; i < t.size(); ++i) {
        const Json::Value& settings = jsonMember(t[i], "VideoColor");
        if (!jsonIsObjectOrNull(settings))
            continue;
        for (const char* name : kVideoColorNames) {
            if (passes(settings, name, &isInt))
                copyMember(settings, name, element(element(&videoColor, i), 0), name, &isInt);
        }
    }
    return true;
}

}  // namespace DVRIP
}  // namespace Zolva
