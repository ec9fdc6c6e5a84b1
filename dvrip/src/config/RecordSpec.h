// Record engine of the DVRIP configuration commands: every binary record and
// text of a configuration type is a constant description, and one engine
// (RecordEngine.h) converts it to and from the JSON tables of the
// configuration store. "get" fills a record from the tables (query); "set"
// writes a record into the tables (change).
//
// Adding a configuration record is adding rows, not code paths:
//  1. Describe it in a .cpp of dvrip/src/config/: its TableSpec rows (the
//     JSON tables in the order a set writes them), its FieldSpec rows made
//     with the Field:: makers below, and one RecordSpec (or, for a text of
//     separated fields or "key:value\r\n" lines, TextField rows and a
//     TextSpec). Field paths begin with the table name and use the jsonPath
//     syntax of infra/utils/JsonRead.h ("Encode[{ch}].MainFormat[0].Video.GOP");
//     "{ch}" is the channel of a per-channel record, "{i}" the repeat index
//     of a repeated field.
//  2. Register it: one row in RecordRegistry.cpp. The generic tests walk the
//     registry: layout inside the size, no overlapping fields, round trips
//     both ways on random in-domain values, secrets masked and kept.
//  3. Serve it: one CommandRow in ConfigTypeTable.cpp (ConfigCommand.h).
// What a record's description gives as code (a text of several numbers, a
// value that depends on two tables) goes into a hook of its field; a hook
// must read back what its other direction wrote, since the round trips run
// it. Fields marked fieldLossy are left out of the round trips' comparison.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "dvrip/src/core/NameValue.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {
namespace Config {

enum class FieldKind : uint8_t {
    U8,      // unsigned integers of 1, 2 or 4 bytes
    U16,
    U32,
    I32,     // signed 32-bit integer
    F32,     // IEEE single
    Text,    // NUL-padded character array of `width` bytes
    IPv4,    // 32-bit address word (first octet in the lowest byte) <-> dotted text
    Bool,    // 0/1 of `width` bytes <-> true/false
    Bit,     // bit `bit` of a `width`-byte flag word <-> true/false
    Enum,    // code of `width` bytes <-> name of the `names` table
    Mask,    // 32-bit channel mask <-> sorted array of channel numbers (others ignored)
    Colour,  // colour word (red lowest, then green, blue, alpha) <-> [r, g, b, a]
    Hook,    // converted by `hook`
};

enum class FieldDir : uint8_t {
    both,
    getOnly,  // a query fills it; a change leaves the table's member alone
    setOnly,  // a change reads it; a query leaves the record's bytes alone
};

enum FieldOption : uint32_t {
    fieldSignedJson = 1u << 0,    // a set writes a signed JSON integer (default unsigned)
    fieldBoolIsOne = 1u << 1,     // a set writes true only for the value 1 (default: not 0)
    fieldBoolPositive = 1u << 2,  // a set writes true for a signed value above 0
    fieldEnumLeave = 1u << 3,     // an unknown name or code leaves the other side as it is
    fieldEnumDefault = 1u << 4,   // an unknown name or code converts as `fallback`
                                  // (neither: the conversion fails with 1)
    fieldSecret = 1u << 5,        // a password or key: a get shows the mask for a
                                  // non-empty one, a set given the mask keeps the stored one
    fieldLossy = 1u << 6,         // does not survive a round trip (left out of the generic tests)
    fieldGetIfPresent = 1u << 7,  // a get leaves the bytes when the member is absent (or null)
    fieldEnumGetDefault = 1u << 8,  // an unknown name converts as `fallback` in a get; an
                                    // unknown code still fails a set
    fieldGetIfTyped = 1u << 9,    // a get leaves the bytes unless the member holds the
                                  // field's kind: a boolean (Bool, Bit), an integer or
                                  // boolean (integers), a number (F32), a text (Text,
                                  // IPv4, Enum), an array (Mask, Colour)
};

struct FieldSpec;

// What a hook sees. A get fills `out` from `tables`; a set reads `in` and
// changes `writable` (the same tables), and `out` is null.
struct FieldContext {
    const FieldSpec& field;
    bool toRecord;                // get
    uint8_t* out;                 // get: the field's bytes; set: null
    const uint8_t* in;            // the field's bytes
    const uint8_t* record;        // the channel's whole record
    const Json::Value& tables;    // the tables by name
    Json::Value* writable;        // set: the same tables, to change; get: null
    const std::string& path;      // the field's path with its slots filled
    int channel;                  // per-channel record: its channel; else 0
    int index;                    // repeat index of a repeated field
};
// False fails the conversion (result 1).
typedef bool (*FieldHook)(FieldContext& context);

struct FieldSpec {
    uint32_t offset = 0;
    FieldKind kind = FieldKind::U8;
    uint16_t width = 1;           // bytes in the record
    const char* path = nullptr;
    FieldDir dir = FieldDir::both;
    uint32_t options = 0;         // FieldOption bits
    const NameValue* names = nullptr;  // Enum
    FieldHook hook = nullptr;          // Hook
    uint8_t bit = 0;              // Bit: bit number in the flag word
    uint16_t count = 1;           // repeats of the field ("{i}" = 0..count-1)
    uint16_t step = 0;            // bytes between repeats
    int32_t fallback = 0;         // Enum with fieldEnumDefault
    // Unsigned integers: a set fails on a value outside minimum..maximum
    // (maximum 0: any value).
    uint32_t minimum = 0;
    uint32_t maximum = 0;
};

// Makers of the field rows.
namespace Field {

constexpr FieldSpec make(uint32_t offset, FieldKind kind, uint16_t width, const char* path, uint32_t options = 0)
{
    FieldSpec f;
    f.offset = offset;
    f.kind = kind;
    f.width = width;
    f.path = path;
    f.options = options;
    return f;
}

constexpr FieldSpec u8(uint32_t offset, const char* path, uint32_t options = 0)
{
    return make(offset, FieldKind::U8, 1, path, options);
}
constexpr FieldSpec u16(uint32_t offset, const char* path, uint32_t options = 0)
{
    return make(offset, FieldKind::U16, 2, path, options);
}
constexpr FieldSpec u32(uint32_t offset, const char* path, uint32_t options = 0)
{
    return make(offset, FieldKind::U32, 4, path, options);
}
constexpr FieldSpec i32(uint32_t offset, const char* path, uint32_t options = 0)
{
    return make(offset, FieldKind::I32, 4, path, options);
}
constexpr FieldSpec f32(uint32_t offset, const char* path, uint32_t options = 0)
{
    return make(offset, FieldKind::F32, 4, path, options);
}
constexpr FieldSpec text(uint32_t offset, uint16_t width, const char* path, uint32_t options = 0)
{
    return make(offset, FieldKind::Text, width, path, options);
}
constexpr FieldSpec ipv4(uint32_t offset, const char* path, uint32_t options = 0)
{
    return make(offset, FieldKind::IPv4, 4, path, options);
}
constexpr FieldSpec boolean(uint32_t offset, uint16_t width, const char* path, uint32_t options = 0)
{
    return make(offset, FieldKind::Bool, width, path, options);
}
constexpr FieldSpec bit(uint32_t offset, uint16_t width, uint8_t bitNumber, const char* path, uint32_t options = 0)
{
    FieldSpec f = make(offset, FieldKind::Bit, width, path, options);
    f.bit = bitNumber;
    return f;
}
constexpr FieldSpec enumeration(uint32_t offset, uint16_t width, const char* path, const NameValue* names,
                                uint32_t options = 0, int32_t fallback = 0)
{
    FieldSpec f = make(offset, FieldKind::Enum, width, path, options);
    f.names = names;
    f.fallback = fallback;
    return f;
}
constexpr FieldSpec mask(uint32_t offset, const char* path, uint32_t options = 0)
{
    return make(offset, FieldKind::Mask, 4, path, options);
}
constexpr FieldSpec colour(uint32_t offset, const char* path, uint32_t options = 0)
{
    return make(offset, FieldKind::Colour, 4, path, options);
}
constexpr FieldSpec hook(uint32_t offset, uint16_t width, const char* path, FieldHook fn, uint32_t options = 0)
{
    FieldSpec f = make(offset, FieldKind::Hook, width, path, options);
    f.hook = fn;
    return f;
}
// The field `count` times, `step` bytes apart.
constexpr FieldSpec repeat(FieldSpec f, uint16_t count, uint16_t step)
{
    f.count = count;
    f.step = step;
    return f;
}
// A set accepts only minimum..maximum.
constexpr FieldSpec limited(FieldSpec f, uint32_t minimum, uint32_t maximum)
{
    f.minimum = minimum;
    f.maximum = maximum;
    return f;
}
constexpr FieldSpec getOnly(FieldSpec f)
{
    f.dir = FieldDir::getOnly;
    return f;
}
constexpr FieldSpec setOnly(FieldSpec f)
{
    f.dir = FieldDir::setOnly;
    return f;
}

}  // namespace Field

enum TableOption : uint32_t {
    tableOptional = 1u << 0,  // a failed getConfig skips its fields instead of failing
    tableReadOnly = 1u << 1,  // read by a set, never written back
    tableOptionalGet = 1u << 2,  // optional for a get only; a set still fails without it
};

struct TableSpec {
    const char* name;
    uint32_t options = 0;
    // A get fails when the table is not an object holding this member (a
    // set that needs it checks before it converts).
    const char* required = nullptr;
};

struct RecordSpec {
    // The converter's name after get/set ("GeneralConfig" logs as
    // getGeneralConfig and setGeneralConfig).
    const char* name;
    uint32_t size;                         // bytes of one record
    std::span<const TableSpec> tables;     // in the order a set writes them
    std::span<const FieldSpec> fields;
    // 0: one record for the device. Otherwise a per-channel record: channel
    // c (0 <= c < N) converts one record with "{ch}" = c, and channel -1
    // walks the channels from 0, their records `stride` bytes apart.
    uint32_t stride = 0;
    // Channel -1 walks all N channels (0) or at most this many.
    uint16_t allChannelsLimit = 0;
};

// Texts: fields joined by separators, or "key:value\r\n" lines.
enum class TextLayout : uint8_t {
    fields,
    lines,       // a key's value is found anywhere in the text (getTextValue)
    keyedLines,  // written as lines; read as the 0xF4 protocol reads its lines:
                 // up to the first empty one, each cut at ':' (so a value keeps
                 // only its part before a further ':'), the key compared whole,
                 // the last line of a key winning
};

enum class TextFormat : uint8_t {
    text,             // strings as they are, booleans "true"/"false", anything else ""
    integer,          // "%d"
    unsignedInteger,  // "%u"
    boolWords,        // "true"/"false" by the library's truth
    boolDigits,       // "1"/"0" by the library's truth
    empty,            // always ""
    hook,
};

enum class TextParse : uint8_t {
    text,             // the received text
    integer,          // its decimal value, signed (0 when it holds none)
    unsignedInteger,
    atoiInteger,      // its value as the C library's atoi reads it (the 0xF4
                      // items' numbers): any white space, a sign, digits
    boolUnless,       // true unless the text equals `word`
    boolIf,           // true when the text equals `word`
    ignore,           // not read
    hook,
};

enum class TextAbsent : uint8_t {
    keep,     // a field missing from a received text leaves its member
    asEmpty,  // it converts as an empty field
};

struct TextField;

struct TextContext {
    const TextField& field;
    bool toText;                  // get
    std::string& value;           // get: to fill; set: the received field
    const Json::Value& tables;
    Json::Value* writable;        // set only
    const std::string& path;
};
typedef bool (*TextHook)(TextContext& context);

struct TextField {
    const char* path = nullptr;   // null: a field without a member (written empty)
    TextFormat format = TextFormat::text;
    TextParse parse = TextParse::text;
    TextAbsent absent = TextAbsent::keep;
    // fields: text written before the value and dropped from a received
    // value that starts with it; lines: the line's key.
    const char* label = nullptr;
    // fields: the separator written before this field (null: the text description's).
    const char* separator = nullptr;
    const char* word = nullptr;   // boolUnless, boolIf
    uint16_t maxChars = 0;        // a get cuts the value to this many characters (0: no cut)
    uint32_t options = 0;         // fieldSecret, fieldSignedJson, fieldLossy
    TextHook hook = nullptr;
};

struct TextSpec {
    const char* name;
    std::span<const TableSpec> tables;
    std::span<const TextField> fields;
    TextLayout layout = TextLayout::fields;
    const char* separator = "&&";
    // Received fields lose tabs, carriage returns and line feeds at both ends.
    bool trim = true;
};

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
