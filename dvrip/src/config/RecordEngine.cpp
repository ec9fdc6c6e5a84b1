#include "dvrip/src/config/RecordEngine.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <json/value.h>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/config/ElementBackup.h"
#include "dvrip/src/config/StringProtocol.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/utils/JsonRead.h"
#include "infra/utils/SecretMask.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

uint64_t readLE(const uint8_t* p, unsigned width)
{
    uint64_t v = 0;
    for (unsigned i = 0; i < width && i < 8; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

void writeLE(uint8_t* p, unsigned width, uint64_t v)
{
    for (unsigned i = 0; i < width && i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The signed value of a `width`-byte field.
int64_t signedOf(uint64_t v, unsigned width)
{
    if (width >= 8)
        return static_cast<int64_t>(v);
    unsigned bits = 8 * width;
    uint64_t sign = uint64_t(1) << (bits - 1);
    return static_cast<int64_t>((v ^ sign) - sign);
}

void tracepoint(int line)
{
    DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, line);
}

bool selected(uint64_t mask, int table)
{
    return table >= 0 && table < 64 && (mask & (uint64_t(1) << table)) != 0;
}

bool converts(FieldDir dir, bool toRecord)
{
    return dir == FieldDir::both || (toRecord ? dir == FieldDir::getOnly : dir == FieldDir::setOnly);
}

bool writeAt(Json::Value& tables, const std::string& path, const Json::Value& value)
{
    Json::Value* target = Utils::jsonPathToWrite(tables, path);
    if (target == nullptr) {
        DVRIP_TRACE("%s(%d)--member on the way to \"%s\" is of another kind\n", __FILE__, __LINE__, path.c_str());
        return false;
    }
    *target = value;
    return true;
}

// Whether a member holds what a field of this kind converts (a hook
// judges for itself).
bool holdsKind(FieldKind kind, const Json::Value& v)
{
    switch (kind) {
    case FieldKind::U8:
    case FieldKind::U16:
    case FieldKind::U32:
    case FieldKind::I32:
        return Utils::jsonIsIntegral(v);
    case FieldKind::F32:
        return v.isNumeric();
    case FieldKind::Text:
    case FieldKind::IPv4:
    case FieldKind::Enum:
        return v.isString();
    case FieldKind::Bool:
    case FieldKind::Bit:
        return v.isBool();
    case FieldKind::Mask:
    case FieldKind::Colour:
        return v.isArray();
    case FieldKind::Hook:
        return true;
    }
    return false;
}

// tables -> field bytes.
bool fieldFromTables(const FieldSpec& f, const Json::Value& tables, const std::string& path, uint8_t* record,
                     uint8_t* p, int channel, int index)
{
    const Json::Value& v = Utils::jsonPath(tables, path);
    if ((f.options & fieldGetIfPresent) && v.isNull())
        return true;
    if ((f.options & fieldGetIfTyped) && !holdsKind(f.kind, v))
        return true;
    const unsigned width = f.width;
    switch (f.kind) {
    case FieldKind::U8:
    case FieldKind::U16:
    case FieldKind::U32:
    case FieldKind::I32:
        writeLE(p, width, Utils::jsonToWidth(v, 8 * width));
        return true;
    case FieldKind::F32:
        writeLE(p, 4, std::bit_cast<uint32_t>(static_cast<float>(Utils::jsonToDouble(v))));
        return true;
    case FieldKind::Text: {
        std::string s = Utils::jsonToText(v);
        if (f.options & fieldSecret)
            s = Utils::shownSecret(s);
        std::memset(p, 0, width);
        copyText(p, width, s);
        return true;
    }
    case FieldKind::IPv4:
        writeLE(p, 4, stringToIp(Utils::jsonToText(v).c_str()));
        return true;
    case FieldKind::Bool:
        writeLE(p, width, Utils::jsonToTruth(v) ? 1 : 0);
        return true;
    case FieldKind::Bit: {
        uint64_t word = readLE(p, width);
        uint64_t bit = uint64_t(1) << (f.bit & 63);
        writeLE(p, width, Utils::jsonToTruth(v) ? (word | bit) : (word & ~bit));
        return true;
    }
    case FieldKind::Enum: {
        std::string name = textOf(v);
        int row = v.isString() ? NameValueIndexByName(f.names, name.c_str()) : -1;
        if (row >= 0) {
            writeLE(p, width, static_cast<uint32_t>(f.names[row].value));
            return true;
        }
        if (f.options & fieldEnumLeave)
            return true;
        if (f.options & (fieldEnumDefault | fieldEnumGetDefault)) {
            writeLE(p, width, static_cast<uint32_t>(f.fallback));
            return true;
        }
        tracepoint(__LINE__);
        return false;
    }
    case FieldKind::Mask:
        // A missing member leaves the word.
        if (!v.isNull())
            writeLE(p, width, channelMaskOf(v, 8 * width));
        return true;
    case FieldKind::Colour: {
        uint32_t word = 0;
        for (int k = 0; k < 4; ++k)
            word += static_cast<uint32_t>(Utils::jsonToWidth(Utils::jsonIndex(v, k), 32)) << (8 * k);
        writeLE(p, 4, word);
        return true;
    }
    case FieldKind::Hook: {
        if (f.hook == nullptr)
            return false;
        FieldContext c{f, true, p, p, record, tables, nullptr, path, channel, index};
        return f.hook(c);
    }
    }
    return false;
}

// field bytes -> tables.
bool fieldToTables(const FieldSpec& f, Json::Value& tables, const std::string& path, const uint8_t* record,
                   const uint8_t* p, int channel, int index)
{
    const unsigned width = f.width;
    if (f.kind == FieldKind::Hook) {
        if (f.hook == nullptr)
            return false;
        FieldContext c{f, false, nullptr, p, record, tables, &tables, path, channel, index};
        return f.hook(c);
    }
    uint64_t raw = f.kind == FieldKind::Text ? 0 : readLE(p, width);
    if (f.maximum != 0 && (raw < f.minimum || raw > f.maximum)) {
        DVRIP_TRACE("%s(%d)--\"%s\" out of range: %llu\n", __FILE__, __LINE__, path.c_str(),
                    static_cast<unsigned long long>(raw));
        return false;
    }
    Json::Value value;
    switch (f.kind) {
    case FieldKind::U8:
    case FieldKind::U16:
    case FieldKind::U32:
        if (f.options & fieldSignedJson)
            value = Json::Value(static_cast<Json::Int>(static_cast<int32_t>(raw)));
        else
            value = Json::Value(static_cast<Json::UInt>(raw));
        break;
    case FieldKind::I32:
        value = Json::Value(static_cast<Json::Int>(static_cast<int32_t>(raw)));
        break;
    case FieldKind::F32:
        value = Json::Value(static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(raw))));
        break;
    case FieldKind::Text: {
        std::string s = textUpToNul(p, width);
        if ((f.options & fieldSecret) && Utils::isSecretMask(s))
            return true;  // the stored secret stays
        value = Json::Value(s);
        break;
    }
    case FieldKind::IPv4: {
        char text[32] = {};
        value = Json::Value(ipToString(static_cast<uint32_t>(raw), text));
        break;
    }
    case FieldKind::Bool: {
        bool on = raw != 0;
        if (f.options & fieldBoolIsOne)
            on = raw == 1;
        else if (f.options & fieldBoolPositive)
            on = signedOf(raw, width) > 0;
        value = Json::Value(on);
        break;
    }
    case FieldKind::Bit:
        value = Json::Value(((raw >> (f.bit & 63)) & 1) != 0);
        break;
    case FieldKind::Enum: {
        int row = NameValueIndexByValue(f.names, static_cast<int32_t>(raw));
        if (row < 0 && (f.options & fieldEnumDefault))
            row = NameValueIndexByValue(f.names, f.fallback);
        if (row < 0) {
            if (f.options & (fieldEnumLeave | fieldEnumDefault))
                return true;
            tracepoint(__LINE__);
            return false;
        }
        value = Json::Value(f.names[row].name);
        break;
    }
    case FieldKind::Mask:
        value = channelListOf(raw, 8 * width);
        break;
    case FieldKind::Colour:
        value = Json::Value(Json::arrayValue);
        for (int k = 0; k < 4; ++k)
            value.append(Json::Value(static_cast<Json::UInt>((raw >> (8 * k)) & 0xFF)));
        break;
    case FieldKind::Hook:
        break;
    }
    return writeAt(tables, path, value);
}

// Converts the fields of the selected tables for one channel's record.
template <class Convert>
bool walkFields(const RecordSpec& spec, uint64_t tableMask, bool toRecord, int channel, Convert convert)
{
    for (const FieldSpec& f : spec.fields) {
        if (!converts(f.dir, toRecord) || !selected(tableMask, tableOfPath(spec.tables, f.path)))
            continue;
        for (int i = 0; i < f.count; ++i) {
            uint32_t at = f.offset + static_cast<uint32_t>(i) * f.step;
            if (static_cast<uint64_t>(at) + f.width > spec.size)
                return false;
            if (!convert(f, fillSlots(f.path, channel, i), at, i))
                return false;
        }
    }
    return true;
}

}  // namespace

bool writeTables(FieldContext& context, const std::string& path, const Json::Value& value)
{
    return context.writable != nullptr && writeAt(*context.writable, path, value);
}

bool writeTables(TextContext& context, const std::string& path, const Json::Value& value)
{
    return context.writable != nullptr && writeAt(*context.writable, path, value);
}

bool convertEmbedded(FieldContext& context, const RecordSpec& inner)
{
    if (inner.tables.size() != 1 || inner.tables[0].name == nullptr || context.field.width < inner.size)
        return false;
    const char* name = inner.tables[0].name;
    Json::Value sub(Json::objectValue);
    if (context.toRecord) {
        sub[name] = Utils::jsonPath(context.tables, context.path);
        return recordFromTables(inner, sub, context.out, inner.size, 0, 1) == 0;
    }
    if (context.writable == nullptr)
        return false;
    sub[name] = Utils::jsonPath(*context.writable, context.path);
    return recordToTables(inner, context.in, inner.size, sub, 0, 1) == 0 &&
           writeTables(context, context.path, sub[name]);
}

uint64_t channelMaskOf(const Json::Value& numbers, unsigned bits)
{
    uint64_t mask = 0;
    if (!numbers.isArray())
        return mask;
    for (Json::ArrayIndex i = 0; i < numbers.size(); ++i) {
        int64_t n = static_cast<int64_t>(Utils::jsonToWidth(numbers[i], 64));
        if (n >= 0 && n < static_cast<int64_t>(bits) && n < 64)
            mask |= uint64_t(1) << n;
    }
    return mask;
}

Json::Value channelListOf(uint64_t mask, unsigned bits)
{
    Json::Value list(Json::arrayValue);
    for (unsigned b = 0; b < bits && b < 64; ++b) {
        if ((mask >> b) & 1)
            list.append(Json::Value(static_cast<Json::UInt>(b)));
    }
    return list;
}

ElementBackup::ElementBackup(Json::Value& table, int index)
    : m_table(table), m_index(static_cast<Json::ArrayIndex>(index)), m_wasArray(table.isArray())
{
    if (!m_wasArray)
        m_whole = table;
    else if (m_index < table.size())
        m_element = table[m_index];
    m_size = m_wasArray ? table.size() : 0;
}

void ElementBackup::restore()
{
    if (!m_wasArray)
        m_table = m_whole;
    else if (m_index < m_size)
        m_table[m_index] = m_element;
    else
        m_table.resize(m_size);
}

int tableOfPath(std::span<const TableSpec> tables, const char* path)
{
    if (path == nullptr)
        return -1;
    std::string_view p(path);
    while (!p.empty() && p.front() == '.')
        p.remove_prefix(1);
    for (size_t k = 0; k < tables.size(); ++k) {
        std::string_view name(tables[k].name ? tables[k].name : "");
        if (name.empty() || p.substr(0, name.size()) != name)
            continue;
        if (p.size() == name.size() || p[name.size()] == '.' || p[name.size()] == '[')
            return static_cast<int>(k);
    }
    return -1;
}

std::string fillSlots(const char* path, int channel, int index)
{
    std::string out;
    if (path == nullptr)
        return out;
    for (const char* s = path; *s;) {
        if (std::strncmp(s, "{ch}", 4) == 0) {
            out += std::to_string(channel);
            s += 4;
        } else if (std::strncmp(s, "{i}", 3) == 0) {
            out += std::to_string(index);
            s += 3;
        } else {
            out += *s++;
        }
    }
    return out;
}

bool channelWalk(const RecordSpec& spec, int channel, int channelCount, size_t length, int& first, int& count)
{
    if (spec.stride == 0) {
        first = 0;
        count = 1;
        return length >= spec.size;
    }
    if (channel == -1) {
        first = 0;
        count = channelCount < 0 ? 0 : channelCount;
        if (spec.allChannelsLimit > 0 && count > spec.allChannelsLimit)
            count = spec.allChannelsLimit;
        if (count == 0)
            return true;
        return static_cast<uint64_t>(count - 1) * spec.stride + spec.size <= length;
    }
    if (channel < 0 || channel >= channelCount)
        return false;
    first = channel;
    count = 1;
    return length >= spec.size;
}

namespace {

bool requiredMembersPresent(std::span<const TableSpec> specs, const Json::Value& tables, uint64_t tableMask)
{
    for (size_t k = 0; k < specs.size(); ++k) {
        if (specs[k].required == nullptr || !selected(tableMask, static_cast<int>(k)))
            continue;
        if (!Utils::jsonHasMember(Utils::jsonMember(tables, specs[k].name ? specs[k].name : ""), specs[k].required)) {
            DVRIP_TRACE("getConfig return false at line(%d)\n", __LINE__);
            return false;
        }
    }
    return true;
}

// Converts the records that a channel walk covers, one field at a time.
template <class Byte, class Convert>
int convertRecords(const RecordSpec& spec, Byte* record, size_t length, int channel, int channelCount,
                   uint64_t tableMask, bool toRecord, const Json::Value& tables, Convert convert)
{
    int first = 0;
    int count = 0;
    if (record == nullptr || !channelWalk(spec, channel, channelCount, length, first, count))
        return 1;
    if (toRecord && !requiredMembersPresent(spec.tables, tables, tableMask))
        return 1;
    for (int n = 0; n < count; ++n) {
        Byte* rec = record + static_cast<size_t>(n) * spec.stride;
        int c = spec.stride ? first + n : 0;
        bool ok = walkFields(spec, tableMask, toRecord, c, [&](const FieldSpec& f, const std::string& path, uint32_t at, int i) {
            return convert(f, path, rec, rec + at, c, i);
        });
        if (!ok)
            return 1;
    }
    return 0;
}

}  // namespace

int recordFromTables(const RecordSpec& spec, const Json::Value& tables, uint8_t* record, size_t length, int channel,
                     int channelCount, uint64_t tableMask)
{
    return convertRecords(spec, record, length, channel, channelCount, tableMask, true, tables,
                          [&](const FieldSpec& f, const std::string& path, uint8_t* rec, uint8_t* p, int c, int i) {
                              return fieldFromTables(f, tables, path, rec, p, c, i);
                          });
}

int recordToTables(const RecordSpec& spec, const uint8_t* record, size_t length, Json::Value& tables, int channel,
                   int channelCount, uint64_t tableMask)
{
    return convertRecords(
        spec, record, length, channel, channelCount, tableMask, false, tables,
        [&](const FieldSpec& f, const std::string& path, const uint8_t* rec, const uint8_t* p, int c, int i) {
            return fieldToTables(f, tables, path, rec, p, c, i);
        });
}

namespace {

std::string formatText(const TextField& f, const Json::Value& tables, const std::string& path, bool& ok)
{
    const Json::Value& v = f.path ? Utils::jsonPath(tables, path) : Utils::jsonNull();
    std::string s;
    char number[32];
    switch (f.format) {
    case TextFormat::text:
        s = Utils::jsonToText(v);
        break;
    case TextFormat::integer:
        std::snprintf(number, sizeof number, "%d", static_cast<int32_t>(Utils::jsonToWidth(v, 32)));
        s = number;
        break;
    case TextFormat::unsignedInteger:
        std::snprintf(number, sizeof number, "%u", static_cast<uint32_t>(Utils::jsonToWidth(v, 32)));
        s = number;
        break;
    case TextFormat::boolWords:
        s = Utils::jsonToTruth(v) ? "true" : "false";
        break;
    case TextFormat::boolDigits:
        s = Utils::jsonToTruth(v) ? "1" : "0";
        break;
    case TextFormat::empty:
        break;
    case TextFormat::hook: {
        TextContext c{f, true, s, tables, nullptr, path};
        ok = f.hook != nullptr && f.hook(c);
        break;
    }
    }
    if (f.options & fieldSecret)
        s = Utils::shownSecret(s);
    if (f.maxChars > 0 && s.size() > f.maxChars)
        s.resize(f.maxChars);
    return s;
}

// Decimal value of a received field: blanks, a sign and digits; 0 when
// there are none. Wraps in 32 bits.
uint32_t decimalOf(const std::string& s, bool& negative)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    uint32_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = v * 10u + static_cast<uint32_t>(s[i] - '0');
    return negative ? 0u - v : v;
}

bool parseText(const TextField& f, std::string value, Json::Value& tables, const std::string& path)
{
    if ((f.options & fieldSecret) && Utils::isSecretMask(value))
        return true;
    Json::Value out;
    bool negative = false;
    switch (f.parse) {
    case TextParse::ignore:
        return true;
    case TextParse::text:
        out = Json::Value(value);
        break;
    case TextParse::integer:
        out = Json::Value(static_cast<Json::Int>(static_cast<int32_t>(decimalOf(value, negative))));
        break;
    case TextParse::unsignedInteger:
        out = Json::Value(static_cast<Json::UInt>(decimalOf(value, negative)));
        break;
    case TextParse::atoiInteger:
        out = Json::Value(std::atoi(value.c_str()));
        break;
    case TextParse::boolUnless:
        out = Json::Value(value != (f.word ? f.word : ""));
        break;
    case TextParse::boolIf:
        out = Json::Value(value == (f.word ? f.word : ""));
        break;
    case TextParse::hook: {
        if (f.hook == nullptr)
            return false;
        TextContext c{f, false, value, tables, &tables, path};
        return f.hook(c);
    }
    }
    if (f.path == nullptr)
        return true;
    Json::Value* target = Utils::jsonPathToWrite(tables, path);
    if (target == nullptr)
        return false;
    *target = out;
    return true;
}

const char* separatorOf(const TextSpec& spec, size_t i)
{
    if (i < spec.fields.size() && spec.fields[i].separator != nullptr)
        return spec.fields[i].separator;
    return spec.separator ? spec.separator : "";
}

// A field without a member is written (empty, or by its hook) and never read.
bool fieldSelected(const TextSpec& spec, const TextField& f, uint64_t mask, bool toText)
{
    return f.path == nullptr ? toText : selected(mask, tableOfPath(spec.tables, f.path));
}

}  // namespace

int textFromTables(const TextSpec& spec, const Json::Value& tables, std::string& text, uint64_t tableMask)
{
    text.clear();
    for (size_t i = 0; i < spec.fields.size(); ++i) {
        const TextField& f = spec.fields[i];
        std::string path = fillSlots(f.path, 0, 0);
        bool ok = true;
        std::string value = fieldSelected(spec, f, tableMask, true) ? formatText(f, tables, path, ok) : std::string();
        if (!ok)
            return 1;
        if (spec.layout != TextLayout::fields) {
            if (f.label == nullptr)
                continue;
            text += f.label;
            text += ':';
            text += value;
            text += "\r\n";
        } else {
            if (i > 0)
                text += separatorOf(spec, i);
            if (f.label)
                text += f.label;
            text += value;
        }
    }
    return 0;
}

int textToTables(const TextSpec& spec, std::string_view received, Json::Value& tables, uint64_t tableMask)
{
    std::string text(received.substr(0, received.find('\0')));
    size_t pos = 0;
    bool present = !text.empty();
    for (size_t i = 0; i < spec.fields.size(); ++i) {
        const TextField& f = spec.fields[i];
        std::string value;
        bool found = false;
        if (spec.layout == TextLayout::keyedLines) {
            if (f.label != nullptr) {
                eachF4Line(text, [&](const std::string& key, const std::string& line) {
                    if (key == f.label) {
                        value = line;
                        found = true;
                    }
                    return true;
                });
            }
        } else if (spec.layout == TextLayout::lines) {
            if (f.label != nullptr && !text.empty()) {
                std::string buffer(text.size() + 1, '\0');
                found = getTextValue(text.c_str(), f.label, buffer.data(), static_cast<int>(buffer.size())) == 0;
                if (found)
                    value = buffer.c_str();
            }
        } else if (present) {
            const char* next = separatorOf(spec, i + 1);
            size_t end = *next ? text.find(next, pos) : std::string::npos;
            value = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            found = true;
            if (end == std::string::npos)
                present = false;
            else if (i + 1 < spec.fields.size())
                pos = end + std::strlen(next);
            if (f.label && value.compare(0, std::strlen(f.label), f.label) == 0)
                value.erase(0, std::strlen(f.label));
        }
        if (spec.trim && found) {
            std::string trimmed = value;
            trimControlChars(trimmed.data(), 0);
            value = trimmed.c_str();
        }
        if (!found && f.absent == TextAbsent::keep)
            continue;
        if (!fieldSelected(spec, f, tableMask, false))
            continue;
        if (!parseText(f, found ? value : std::string(), tables, fillSlots(f.path, 0, 0)))
            return 1;
    }
    return 0;
}

int textLineToTables(const TextSpec& spec, const std::string& key, const std::string& value, Json::Value& tables,
                     bool* matched)
{
    if (matched != nullptr)
        *matched = false;
    for (const TextField& f : spec.fields) {
        if (f.label == nullptr || key != f.label)
            continue;
        if (matched != nullptr)
            *matched = true;
        return parseText(f, value, tables, fillSlots(f.path, 0, 0)) ? 0 : 1;
    }
    return 0;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
