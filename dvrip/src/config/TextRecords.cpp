#include "dvrip/src/config/TextRecords.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/RecordEngine.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

// What a peer reads as the audio formats: G.711A at 8 kHz on the main
// stream, code 15 at 44.1 kHz on the extra stream.
constexpr char kFixedAudioFormat[] = "11,128,8000,16::15,128,44100,8&&11";
constexpr int kG711ACode = 11;

// A text description of one table, whose tables a refused read answers -1 for
// (and a missing configuration manager 1). A set writes its table and
// answers 0 whatever the caller word.
std::string operationName(const char* direction, const TextSpec& spec)
{
    return std::string("Zolva::DVRIP::CDVRIPConfigManager::") + direction + spec.name;
}

int getOneTableText(const TextSpec& spec, std::string& text)
{
    CConfigAccess access(operationName("get", spec));
    if (!access)
        return 1;
    Json::Value tables(Json::objectValue);
    if (!access.read(spec.tables[0].name, tables[spec.tables[0].name]))
        return -1;
    return textFromTables(spec, tables, text);
}

int setOneTableText(const TextSpec& spec, std::string_view text)
{
    CConfigAccess access(operationName("set", spec));
    if (!access)
        return 1;
    const char* name = spec.tables[0].name;
    Json::Value tables(Json::objectValue);
    if (!access.read(name, tables[name]))
        return -1;
    if (textToTables(spec, text, tables) != 0)
        return 1;
    access.write(name, tables[name]);
    return 0;
}

std::string itemOf(const std::vector<std::string>& items, size_t i)
{
    return i < items.size() ? items[i] : std::string();
}

// A field's decimal value as the splitter reads numbers (0 when none).
int32_t decimalOf(const std::string& field)
{
    return static_cast<int32_t>(std::strtol(field.c_str(), nullptr, 10));
}

// --- download level -------------------------------------------------------------

bool bitrateLevel(TextContext& c)
{
    if (c.toText) {
        const Json::Value& level = Utils::jsonPath(c.tables, c.path);
        c.value = level.isString() && level.asString() == "High" ? "1" : "0";
        return true;
    }
    Json::Value* target = Utils::jsonPathToWrite(*c.writable, c.path);
    if (target == nullptr)
        return false;
    *target = c.value == "1" ? "High" : "Normal";
    return true;
}

const TableSpec kDownloadTables[] = {{"MediaFileReaderGlobal"}};
const TextField kDownloadFields[] = {
    {.path = "MediaFileReaderGlobal.DefaultBitrateLevel", .format = TextFormat::hook, .parse = TextParse::hook,
     .absent = TextAbsent::asEmpty, .hook = &bitrateLevel},
};

// --- audio formats --------------------------------------------------------------

bool writeAudio(Json::Value& tables, const std::string& stream, const std::string& part)
{
    std::vector<std::string> numbers = splitFields(part, ",", true);
    Json::Value* audio = Utils::jsonPathToWrite(tables, "Encode[0]." + stream + "[0].Audio");
    if (audio == nullptr || !(audio->isNull() || audio->isObject()))
        return false;
    (*audio)["Compression"] = decimalOf(itemOf(numbers, 0)) == kG711ACode ? "G.711A" : "PCM";
    (*audio)["Mode"] = decimalOf(itemOf(numbers, 1));
    (*audio)["Frequency"] = decimalOf(itemOf(numbers, 2));
    (*audio)["Depth"] = decimalOf(itemOf(numbers, 3));
    return true;
}

// The query's text is fixed; a change reads the format part before "&&"
// and its main and extra parts around "::" (the tail is not read).
bool audioFormats(TextContext& c)
{
    if (c.toText) {
        c.value = kFixedAudioFormat;
        return true;
    }
    std::vector<std::string> parts = splitFields(itemOf(splitFields(c.value, "&&", true), 0), "::", true);
    std::string main = itemOf(parts, 0);
    std::string extra = itemOf(parts, 1);
    return (main.empty() || writeAudio(*c.writable, "MainFormat", main)) &&
           (extra.empty() || writeAudio(*c.writable, "ExtraFormat", extra));
}

const TableSpec kAudioTables[] = {{"Encode"}};
const TextField kAudioFields[] = {
    {.path = "Encode", .format = TextFormat::hook, .parse = TextParse::hook, .hook = &audioFormats},
};

// --- watermarks -----------------------------------------------------------------

bool waterMarks(TextContext& c)
{
    if (c.toText) {
        const Json::Value& marks = Utils::jsonPath(c.tables, c.path);
        c.value.clear();
        for (Json::ArrayIndex i = 0; marks.isArray() && i < marks.size(); ++i) {
            if (i > 0)
                c.value += "&&";
            c.value += std::to_string(i + 1) + "::0::" + (Utils::jsonToTruth(Utils::jsonMember(marks[i], "Enable")) ? "1" : "0") +
                       "::" + Utils::jsonGetString(marks[i], "Key") + "::" + Utils::jsonGetString(marks[i], "String");
        }
        return true;
    }
    int n = CDVRIPMagicBox::instance()->getChannelCount();
    for (const std::string& entry : splitFields(c.value, "&&", true)) {
        std::vector<std::string> fields = splitFields(entry, "::", true);
        int32_t number = decimalOf(itemOf(fields, 0));
        if (number < 1 || number > n)
            continue;
        Json::Value* mark = Utils::jsonPathToWrite(*c.writable, c.path + "[" + std::to_string(number - 1) + "]");
        if (mark == nullptr || !(mark->isNull() || mark->isObject()))
            return false;
        (*mark)["Enable"] = itemOf(fields, 2) != "0";
        (*mark)["Key"] = itemOf(fields, 3);
        (*mark)["String"] = itemOf(fields, 4);
    }
    return true;
}

const TableSpec kWaterMarkTables[] = {{"VideoWaterMark"}};
const TextField kWaterMarkFields[] = {
    {.path = "VideoWaterMark", .format = TextFormat::hook, .parse = TextParse::hook, .hook = &waterMarks},
};

}  // namespace

// One field each, which takes the whole text: no separator, and the hooks
// trim what they split.
const TextSpec kRecDownloadText{"RecDownload", kDownloadTables, kDownloadFields, TextLayout::fields, "", false};
const TextSpec kAudioFormatText{"AudioFormat", kAudioTables, kAudioFields, TextLayout::fields, "", false};
const TextSpec kWaterMarkText{"WaterMarkConfig", kWaterMarkTables, kWaterMarkFields, TextLayout::fields, "", false};

int getRecDownload(std::string& text)
{
    return getOneTableText(kRecDownloadText, text);
}

int setRecDownload(const std::string& text)
{
    return setOneTableText(kRecDownloadText, text);
}

int getAudioFormat(std::string& text)
{
    text += kFixedAudioFormat;
    return 0;
}

int setAudioFormat(const std::string& text)
{
    return setOneTableText(kAudioFormatText, text);
}

int getWaterMarkConfig(char* buffer, uint32_t* length)
{
    if (buffer == nullptr || length == nullptr)
        return 1;
    std::string text;
    if (CDVRIPConfigManager::instance()->getText(kWaterMarkText, text) != 0 || text.size() >= *length)
        return 1;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *length = static_cast<uint32_t>(text.size());
    return 0;
}

int setWaterMarkConfig(const char* text, const uint32_t* length)
{
    if (text == nullptr || length == nullptr)
        return 1;
    return CDVRIPConfigManager::instance()->setText(kWaterMarkText, std::string_view(text, *length));
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
