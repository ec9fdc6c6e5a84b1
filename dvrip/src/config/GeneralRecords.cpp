#include "dvrip/src/config/GeneralRecords.h"

#include <string>

#include <json/value.h>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigNames.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/infra3/Time.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

const NameValue kLanguageNames[] = {
    {"English", 0},     {"SimpChinese", 1}, {"TradChinese", 2}, {"Italian", 3},    {"Spanish", 4},
    {"Japanese", 5},    {"Russian", 6},     {"French", 7},      {"German", 8},     {"Portugal", 9},
    {"Turkey", 10},     {"Poland", 11},     {"Romanian", 12},   {"Hungarian", 13}, {"Finnish", 14},
    {"Estonian", 15},   {"Korean", 16},     {"Farsi", 17},      {"Dansk", 18},     {"Czechish", 19},
    {"Bulgaria", 20},   {"Slovakian", 21},  {"Slovenia", 22},   {"Croatian", 23},  {"Dutch", 24},
    {"Greek", 25},      {"Ukrainian", 26},  {"Swedish", 27},    {"Serbian", 28},   {"Vietnamese", 29},
    {"Lithuanian", 30}, {"Filipino", 31},   {"Arabic", 32},     {"Catalan", 33},   {"Latvian", 34},
    {"Thai", 35},       {"Hebrew", 36},     {"Bosnian", 37},    {"LANG_NR", 37},   {nullptr, 0},
};

const NameValue kSerialProtocolNames[] = {
    {"Console", 0},      {"ZV_KBD", 1},           {"Transcom", 2},      {"ZV_ATM", 3},        {"Netkeyboard", 4},
    {"Gaocom", 5},       {"Redapple", 6},         {"Combanknote", 7},   {"Bocom", 8},         {"Annunciator", 9},
    {"Comptzmatrix", 10}, {"COM_EXALARM", 11},    {"COM_GPS", 12},      {"COM_RADAR", 17},    {"XUEYUAN", 13},
    {"COM_ALARM", 14},   {"COM_BOSCH", 15},       {"COM_CARD_READER", 16}, {"ZV-RADAR", 18}, {"RUSSIA-RADAR", 19},
    {"TRANS-RADAR", 20}, {"LANDUN-RADAR", 21},    {"PTZ", 22},          {nullptr, 0},
};

namespace {

void tracepoint(int line)
{
    DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, line);
}

// Bytes 15..17: date order, date separator and 12-hour clock, read from
// the letters of "TimeFormat" and written back as a whole format.
bool timeFormat(FieldContext& c)
{
    constexpr size_t none = std::string::npos;  // a missing letter sorts last
    if (c.toRecord) {
        std::string text = Utils::jsonToText(Utils::jsonPath(c.tables, c.path));
        uint8_t separator = 0;
        if (text.find('.') != none)
            separator = 0;
        else if (text.find('/') != none)
            separator = 2;
        else if (text.find('-') != none)
            separator = 1;
        else
            tracepoint(__LINE__);
        size_t y = text.find('y');
        size_t m = text.find('M');
        size_t d = text.find('d');
        uint8_t order = 0;
        if (y < m && m < d)
            order = 0;
        else if (m < d && d < y)
            order = 1;
        else if (d < m && m < y)
            order = 2;
        else
            tracepoint(__LINE__);
        c.out[0] = order;
        c.out[1] = separator;
        c.out[2] = text.find('h') != none ? 1 : 0;
        return true;
    }
    static const char kSeparators[] = {'.', '-', '/'};
    static const char* const kDates[] = {"yyyy%MM%dd", "MM%dd%yyyy", "dd%MM%yyyy"};
    uint8_t order = c.in[0];
    uint8_t separator = c.in[1];
    if (order > 2 || separator > 2) {
        // No format can be built: the stored one stays.
        tracepoint(__LINE__);
        return true;
    }
    std::string format = kDates[order];
    for (char& ch : format)
        if (ch == '%')
            ch = kSeparators[separator];
    format += c.in[2] != 0 ? " hh:mm:ss" : " HH:mm:ss";
    return writeTables(c, c.path, Json::Value(format));
}

// Byte 12: "OverWrite" of the first storage group that holds it as an
// integer or boolean; a change gives it to every group.
bool overWrite(FieldContext& c)
{
    if (c.toRecord) {
        const Json::Value& groups = Utils::jsonPath(c.tables, c.path);
        if (!Utils::jsonIsArrayOrNull(groups))
            return true;
        for (Json::ArrayIndex i = 0; i < groups.size(); ++i) {
            const Json::Value& value = Utils::jsonMember(groups[i], "OverWrite");
            if (Utils::jsonHasMember(groups[i], "OverWrite") && Utils::jsonIsIntegral(value)) {
                c.out[0] = Utils::jsonToTruth(value) ? 1 : 0;
                break;
            }
        }
        return true;
    }
    Json::Value* groups = Utils::jsonPathToWrite(*c.writable, c.path);
    if (groups == nullptr || !groups->isArray())
        return true;
    for (Json::ArrayIndex i = 0; i < groups->size(); ++i) {
        Json::Value* member = Utils::jsonMemberToWrite((*groups)[i], "OverWrite");
        if (member != nullptr)
            *member = Json::Value(c.in[0] != 0);
    }
    return true;
}

// Byte 14: "AutoLogout" of "GUISet", or of its first element when the
// table is an array.
bool autoLogout(FieldContext& c)
{
    if (c.toRecord) {
        const Json::Value& table = Utils::jsonPath(c.tables, c.path);
        const Json::Value& settings = table.isArray() ? Utils::jsonIndex(table, 0) : table;
        c.out[0] = static_cast<uint8_t>(Utils::jsonToWidth(Utils::jsonMember(settings, "AutoLogout"), 8));
        return true;
    }
    Json::Value* table = Utils::jsonPathToWrite(*c.writable, c.path);
    if (table == nullptr)
        return false;
    Json::Value* settings = table->isArray() ? Utils::jsonIndexToWrite(*table, 0) : table;
    Json::Value* member = settings ? Utils::jsonMemberToWrite(*settings, "AutoLogout") : nullptr;
    if (member == nullptr)
        return false;
    *member = Json::Value(static_cast<Json::Int>(c.in[0]));
    return true;
}

const TableSpec kGeneralTables[] = {
    {"General"},      {"Locales"},     {"VideoStandard"}, {"Language"},
    {"StorageGroup"}, {"MediaGlobal"}, {"GUISet", tableOptional},
};

const FieldSpec kGeneralFields[] = {
    Field::u16(8, "General.LocalNo", fieldSignedJson),
    Field::enumeration(10, 1, "VideoStandard", kVideoStandardNames),
    Field::enumeration(11, 1, "Language", kLanguageNames),
    Field::hook(12, 1, "StorageGroup", &overWrite),
    Field::u8(13, "MediaGlobal.PacketLength", fieldSignedJson),
    Field::hook(14, 1, "GUISet", &autoLogout),
    Field::hook(15, 3, "Locales.TimeFormat", &timeFormat),
    Field::boolean(18, 1, "Locales.DSTEnable"),
};

// A query shows the current year as both years of the period.
bool currentYear(TextContext& c)
{
    c.value = std::to_string(Infra::CTime::getCurrentTime().year);
    return true;
}

constexpr TextField dstNumber(const char* path, const char* separator = ",")
{
    return TextField{.path = path, .format = TextFormat::integer, .parse = TextParse::ignore, .separator = separator};
}

constexpr TextField dstYear(const char* path, const char* separator)
{
    TextField f = dstNumber(path, separator);
    f.format = TextFormat::hook;
    f.hook = &currentYear;
    f.options = fieldLossy;
    return f;
}

const TableSpec kDSTTables[] = {{"Locales"}};
const char kDSTFormat[] = "%d&&%d,%d,%d,%d,%d,%d::%d,%d,%d,%d,%d,%d";
const char* const kDSTMembers[] = {"Year", "Month", "Week", "Day", "Hour", "Minute"};

// "%d&&%d,%d,%d,%d,%d,%d::%d,%d,%d,%d,%d,%d": enable, then year, month,
// week, day, hour and minute of the start and of the end.
const TextField kDSTFields[] = {
    {.path = "Locales.DSTEnable", .format = TextFormat::boolDigits, .parse = TextParse::ignore},
    dstYear("Locales.DSTStart.Year", "&&"),
    dstNumber("Locales.DSTStart.Month"),
    dstNumber("Locales.DSTStart.Week"),
    dstNumber("Locales.DSTStart.Day"),
    dstNumber("Locales.DSTStart.Hour"),
    dstNumber("Locales.DSTStart.Minute"),
    dstYear("Locales.DSTEnd.Year", "::"),
    dstNumber("Locales.DSTEnd.Month"),
    dstNumber("Locales.DSTEnd.Week"),
    dstNumber("Locales.DSTEnd.Day"),
    dstNumber("Locales.DSTEnd.Hour"),
    dstNumber("Locales.DSTEnd.Minute"),
};

const TableSpec kCommTables[] = {{"Comm"}};

const FieldSpec kCommFields[] = {
    Field::enumeration(8, 1, "Comm[0].ProtocolName", kSerialProtocolNames),
    Field::u8(9, "Comm[0].Attribute[1]"),
    // Another stop-bit text or code leaves the other side as it is.
    Field::enumeration(10, 1, "Comm[0].Attribute[3]", kStopBitNames, fieldEnumLeave),
    Field::enumeration(11, 1, "Comm[0].Attribute[2]", kParityNames),
    Field::u32(12, "Comm[0].Attribute[0]", fieldSignedJson),
};

}  // namespace

int getDSTConfig(std::string& text)
{
    return CDVRIPConfigManager::instance()->getText(kDSTText, text);
}

int setDSTConfig(const std::string& text)
{
    int32_t numbers[13] = {};
    scanDecimals(text.c_str(), kDSTFormat, numbers, 13);
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::setDSTConfig");
    Json::Value locales;
    if (!access || !access.read("Locales", locales))
        return 1;
    Json::Value* enable = Utils::jsonMemberToWrite(locales, "DSTEnable");
    if (enable == nullptr)
        return 1;
    *enable = Json::Value(numbers[0] == 1);
    for (int part = 0; part < 2; ++part) {
        for (int k = 0; k < 6; ++k) {
            std::string path = std::string(part == 0 ? "DSTStart." : "DSTEnd.") + kDSTMembers[k];
            Json::Value* member = Utils::jsonPathToWrite(locales, path);
            if (member == nullptr)
                return 1;
            *member = Json::Value(static_cast<Json::Int>(numbers[1 + 6 * part + k]));
        }
    }
    access.write("Locales", locales);
    return access.result();
}

const RecordSpec kGeneralRecord{"GeneralConfig", 22, kGeneralTables, kGeneralFields};
const TextSpec kDSTText{"DSTConfig", kDSTTables, kDSTFields};
const RecordSpec kCommRecord{"CommConfig", 16, kCommTables, kCommFields};

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
