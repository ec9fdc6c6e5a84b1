// A record with a field of every kind, for the engine's generic tests and
// its fuzz target: tables "T" and "U", 58 bytes, device-wide and per
// channel ("T.u8" becomes "T[{ch}].u8"), and texts in both layouts; and
// the hex text the record tests compare bytes by, and its bytes.
#pragma once

#include <string>
#include <vector>

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace ConfigTest {

using namespace Config;

inline std::string hexOf(const uint8_t* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// The bytes of a hex text.
inline std::vector<uint8_t> bytesOf(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline const NameValue kEveryKindNames[] = {{"A", 0}, {"B", 1}, {"C", 7}, {nullptr, 0}};
inline const TableSpec kEveryKindTables[] = {{"T"}, {"U"}};

inline const FieldSpec kEveryKind[] = {
    Field::u8(0, "T.u8"),
    Field::boolean(1, 1, "T.flag"),
    Field::u16(2, "T.u16"),
    Field::u32(4, "T.u32", fieldSignedJson),
    Field::i32(8, "T.i32"),
    Field::f32(12, "T.f32"),
    Field::text(16, 8, "T.text"),
    Field::ipv4(24, "T.ip"),
    Field::bit(28, 1, 3, "T.bit3"),
    Field::bit(28, 1, 5, "T.bit5"),
    Field::enumeration(29, 1, "T.name", kEveryKindNames),
    Field::mask(32, "T.channels"),
    Field::colour(36, "T.colour"),
    Field::repeat(Field::u8(40, "T.list[{i}]"), 4, 1),
    Field::text(44, 8, "U.Password", fieldSecret),
    Field::boolean(52, 4, "U.one", fieldBoolIsOne),
    Field::u16(56, "U.row"),
};
constexpr uint32_t kEveryKindSize = 58;

inline const RecordSpec kEveryKindRecord{"EveryKind", kEveryKindSize, kEveryKindTables, kEveryKind};

// The same fields per channel, 60 bytes apart, channel -1 walking at most
// 16 channels.
struct CEveryKindPerChannel {
    CEveryKindPerChannel()
    {
        for (const FieldSpec& f : kEveryKind) {
            std::string p = f.path;
            paths.push_back(p.find("{ch}") == std::string::npos ? p.insert(1, "[{ch}]") : p);
        }
        fields.assign(std::begin(kEveryKind), std::end(kEveryKind));
        for (size_t i = 0; i < fields.size(); ++i)
            fields[i].path = paths[i].c_str();
        spec = RecordSpec{"EveryKindPerChannel", kEveryKindSize, kEveryKindTables, fields, 60, 16};
    }
    std::vector<std::string> paths;
    std::vector<FieldSpec> fields;
    RecordSpec spec{"", 0, {}, {}};
};

inline const TextField kEveryTextField[] = {
    {.path = "T.a"},
    {.path = "T.n", .format = TextFormat::integer, .parse = TextParse::integer},
    {.path = "T.u", .format = TextFormat::unsignedInteger, .parse = TextParse::unsignedInteger, .separator = "::"},
    {.path = "T.on", .format = TextFormat::boolWords, .parse = TextParse::boolUnless, .word = "false"},
    {.path = "T.d", .format = TextFormat::boolDigits, .parse = TextParse::boolIf, .word = "1"},
    {.path = nullptr, .format = TextFormat::empty, .parse = TextParse::ignore},
    {.path = "U.Password", .options = fieldSecret},
    {.path = "U.x", .label = "X="},
};
inline const TextSpec kEveryTextFields{"EveryTextFields", kEveryKindTables, kEveryTextField};

inline const TextField kEveryTextLine[] = {
    {.path = "T.a", .label = "Name"},
    {.path = "T.n", .format = TextFormat::integer, .parse = TextParse::integer, .label = "Number"},
};
inline const TextSpec kEveryTextLines{"EveryTextLines", kEveryKindTables, kEveryTextLine, TextLayout::lines};

}  // namespace ConfigTest
}  // namespace DVRIP
}  // namespace Zolva
