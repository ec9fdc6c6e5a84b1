// Generic checks of every registered record and text and of every row of
// the configuration type table: layouts inside their size without overlaps,
// paths that name a table of their description, round trips both ways on random
// in-domain values (lossy fields and hooks excepted), secrets masked and
// kept. The checks are first shown to catch faults on descriptions of their own.
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/RecordRegistry.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "infra/utils/JsonRead.h"
#include "infra/utils/SecretMask.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_RecordRegistryTest {

constexpr int kChannels = 20;
using ConfigTest::hexOf;

unsigned kindWidth(FieldKind kind)
{
    switch (kind) {
    case FieldKind::U8:
        return 1;
    case FieldKind::U16:
        return 2;
    case FieldKind::U32:
    case FieldKind::I32:
    case FieldKind::F32:
    case FieldKind::IPv4:
    case FieldKind::Mask:
    case FieldKind::Colour:
        return 4;
    default:
        return 0;  // any width
    }
}

// What is wrong with a record's description; empty when nothing.
std::vector<std::string> layoutFaults(const RecordSpec& spec)
{
    std::vector<std::string> faults;
    auto fault = [&](const FieldSpec& f, const std::string& what) {
        faults.push_back(std::string(spec.name) + " @" + std::to_string(f.offset) + " " + (f.path ? f.path : "") +
                         ": " + what);
    };
    if (spec.stride != 0 && spec.stride < spec.size)
        faults.push_back(std::string(spec.name) + ": records overlap (stride below size)");
    for (const FieldSpec& f : spec.fields) {
        // Every channel would convert the same member.
        if (spec.stride != 0 && f.path && std::string(f.path).find("{ch}") == std::string::npos)
            fault(f, "per-channel field without a {ch} slot");
    }
    // Each byte (or bit of a flag word) is read by one field per direction.
    std::map<std::pair<uint64_t, int>, const FieldSpec*> owners[2];
    std::set<std::string> paths[2];
    for (const FieldSpec& f : spec.fields) {
        if (tableOfPath(spec.tables, f.path) < 0)
            fault(f, "path names no table of the record");
        if (f.width == 0 || (kindWidth(f.kind) != 0 && f.width != kindWidth(f.kind)))
            fault(f, "width does not fit the kind");
        if ((f.kind == FieldKind::Bool || f.kind == FieldKind::Bit || f.kind == FieldKind::Enum) &&
            f.width != 1 && f.width != 2 && f.width != 4)
            fault(f, "width does not fit the kind");
        if (f.kind == FieldKind::Enum && f.names == nullptr)
            fault(f, "enumeration without names");
        if (f.kind == FieldKind::Hook && f.hook == nullptr)
            fault(f, "hook without a function");
        if (f.kind == FieldKind::Bit && f.bit >= 8 * f.width)
            fault(f, "bit outside its flag word");
        if (f.count == 0 || (f.count > 1 && f.step < f.width))
            fault(f, "repeats overlap");
        if (f.count > 1 && std::string(f.path).find("{i}") == std::string::npos)
            fault(f, "repeated field without an {i} slot");
        for (int i = 0; i < f.count; ++i) {
            uint64_t at = f.offset + static_cast<uint64_t>(i) * f.step;
            if (at + f.width > spec.size) {
                fault(f, "outside the record");
                break;
            }
            for (int d = 0; d < 2; ++d) {
                if (f.dir == (d == 0 ? FieldDir::setOnly : FieldDir::getOnly))
                    continue;  // d 0: get, d 1: set
                std::string path = fillSlots(f.path, 0, i);
                if (f.kind != FieldKind::Hook && !paths[d].insert(path).second)
                    fault(f, "two fields convert " + path);
                for (unsigned b = 0; b < f.width; ++b) {
                    int bit = f.kind == FieldKind::Bit ? f.bit : -1;
                    for (int probe : {bit, -1}) {
                        auto it = owners[d].find({at + b, probe});
                        if (it != owners[d].end() && it->second != &f)
                            fault(f, "overlaps the field at " + std::to_string(it->second->offset));
                    }
                    if (bit >= 0) {
                        // A whole byte taken by another kind overlaps every bit.
                        owners[d][{at + b, bit}] = &f;
                        auto whole = owners[d].find({at + b, -1});
                        if (whole != owners[d].end() && whole->second != &f)
                            fault(f, "overlaps the field at " + std::to_string(whole->second->offset));
                    } else {
                        auto bitOwner = owners[d].lower_bound({at + b, 0});
                        if (bitOwner != owners[d].end() && bitOwner->first.first == at + b &&
                            bitOwner->second != &f)
                            fault(f, "overlaps the field at " + std::to_string(bitOwner->second->offset));
                        owners[d][{at + b, -1}] = &f;
                    }
                }
            }
        }
    }
    return faults;
}

bool compared(const FieldSpec& f)
{
    return f.dir == FieldDir::both && f.kind != FieldKind::Hook && !(f.options & fieldLossy);
}

void writeLE(uint8_t* p, unsigned width, uint64_t v)
{
    for (unsigned i = 0; i < width; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Random in-domain bytes for one field.
void randomField(const FieldSpec& f, uint8_t* p, std::mt19937_64& random)
{
    uint64_t r = random();
    switch (f.kind) {
    case FieldKind::F32: {
        float x;
        do
            x = std::bit_cast<float>(static_cast<uint32_t>(random()));
        while (!std::isfinite(x));
        writeLE(p, 4, std::bit_cast<uint32_t>(x));
        break;
    }
    case FieldKind::Text: {
        std::memset(p, 0, f.width);
        size_t n = f.width > 1 ? r % f.width : 0;
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>('!' + random() % 94);
        if (n == 6 && std::memcmp(p, Utils::kSecretMask, 6) == 0)
            p[0] = 'x';
        break;
    }
    case FieldKind::Bool:
        writeLE(p, f.width, r & 1);
        break;
    case FieldKind::Bit:
        if (r & 1)
            p[f.bit / 8] |= static_cast<uint8_t>(1u << (f.bit % 8));
        else
            p[f.bit / 8] &= static_cast<uint8_t>(~(1u << (f.bit % 8)));
        break;
    case FieldKind::Enum: {
        size_t rows = 0;
        while (f.names[rows].name != nullptr)
            ++rows;
        if (rows > 0)
            writeLE(p, f.width, static_cast<uint32_t>(f.names[r % rows].value));
        break;
    }
    case FieldKind::Hook:
        break;
    default:
        if (f.maximum != 0)
            r = f.minimum + r % (uint64_t(f.maximum) - f.minimum + 1);
        writeLE(p, f.width, r);
        break;
    }
}

// The bytes of a field that a round trip must keep (only its bit for a
// flag bit).
std::string keptBytes(const FieldSpec& f, const uint8_t* p)
{
    if (f.kind == FieldKind::Bit)
        return std::to_string((p[f.bit / 8] >> (f.bit % 8)) & 1);
    return hexOf(p, f.width);
}

Json::Value emptyTables(const RecordSpec& spec)
{
    Json::Value root(Json::objectValue);
    for (const TableSpec& t : spec.tables)
        root[t.name] = Json::Value();
    return root;
}

// Record -> tables -> record -> tables on random records of one channel
// (or all channels); failures are reported with `label`.
void recordRoundTrips(const RecordSpec& spec, std::mt19937_64& random, const std::string& label)
{
    for (int channel : {0, spec.stride ? kChannels - 1 : 0, spec.stride ? -1 : 0}) {
        for (int round = 0; round < 20; ++round) {
            int first = 0, count = 0;
            size_t length = spec.stride ? static_cast<size_t>(kChannels) * spec.stride : spec.size;
            ASSERT_TRUE(channelWalk(spec, channel, kChannels, length, first, count)) << label;
            std::vector<uint8_t> record(length, 0);
            for (int n = 0; n < count; ++n)
                for (const FieldSpec& f : spec.fields)
                    for (int i = 0; i < f.count; ++i)
                        randomField(f, record.data() + n * spec.stride + f.offset + i * f.step, random);

            Json::Value tables = emptyTables(spec);
            ASSERT_EQ(recordToTables(spec, record.data(), length, tables, channel, kChannels), 0) << label;
            std::vector<uint8_t> back(length, 0);
            ASSERT_EQ(recordFromTables(spec, tables, back.data(), length, channel, kChannels), 0) << label;
            Json::Value again = tables;
            ASSERT_EQ(recordToTables(spec, back.data(), length, again, channel, kChannels), 0) << label;

            for (int n = 0; n < count; ++n) {
                int c = spec.stride ? first + n : 0;
                for (const FieldSpec& f : spec.fields) {
                    if (!compared(f))
                        continue;
                    for (int i = 0; i < f.count; ++i) {
                        size_t at = n * spec.stride + f.offset + i * f.step;
                        std::string path = fillSlots(f.path, c, i);
                        std::string sent = keptBytes(f, record.data() + at);
                        if ((f.options & fieldSecret) && record[at] != 0) {
                            // Shown masked, and the mask written back keeps it.
                            std::string mask(reinterpret_cast<const char*>(back.data() + at));
                            EXPECT_EQ(mask, std::string(Utils::kSecretMask).substr(0, f.width - 1))
                                << label << " " << path;
                        } else {
                            EXPECT_EQ(keptBytes(f, back.data() + at), sent) << label << " " << path;
                        }
                        EXPECT_EQ(Utils::jsonWriteCompact(Utils::jsonPath(again, path)),
                                  Utils::jsonWriteCompact(Utils::jsonPath(tables, path)))
                            << label << " " << path;
                    }
                }
            }
        }
    }
}

// In-domain member values of a text field: what its format writes and its
// parse reads back. Null when the field is not compared.
Json::Value randomTextValue(const TextField& f, std::mt19937_64& random)
{
    if (f.path == nullptr || (f.options & fieldLossy))
        return Json::Value();
    switch (f.format) {
    case TextFormat::text:
        if (f.parse != TextParse::text)
            return Json::Value();
        {
            std::string s;
            size_t n = 1 + random() % (f.maxChars ? f.maxChars : 12);
            for (size_t i = 0; i < n; ++i)
                s += static_cast<char>("abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36]);
            return Json::Value(s);
        }
    case TextFormat::integer:
        return f.parse == TextParse::integer || f.parse == TextParse::atoiInteger
                   ? Json::Value(static_cast<Json::Int>(random()))
                   : Json::Value();
    case TextFormat::unsignedInteger:
        return f.parse == TextParse::unsignedInteger ? Json::Value(static_cast<Json::UInt>(random()))
                                                     : Json::Value();
    case TextFormat::boolWords:
    case TextFormat::boolDigits: {
        const char* on = f.format == TextFormat::boolWords ? "true" : "1";
        const char* off = f.format == TextFormat::boolWords ? "false" : "0";
        bool symmetric = (f.parse == TextParse::boolIf && f.word && std::string(f.word) == on) ||
                         (f.parse == TextParse::boolUnless && f.word && std::string(f.word) == off);
        return symmetric ? Json::Value((random() & 1) != 0) : Json::Value();
    }
    default:
        return Json::Value();
    }
}

void textRoundTrips(const TextSpec& spec, std::mt19937_64& random, const std::string& label)
{
    for (const TextField& f : spec.fields)
        if (f.path != nullptr && tableOfPath(spec.tables, f.path) < 0)
            ADD_FAILURE() << label << " " << f.path << ": path names no table of the text";
    for (int round = 0; round < 20; ++round) {
        Json::Value tables(Json::objectValue);
        for (const TableSpec& t : spec.tables)
            tables[t.name] = Json::Value();
        std::vector<std::pair<std::string, Json::Value>> values;
        for (const TextField& f : spec.fields) {
            Json::Value v = randomTextValue(f, random);
            if (v.isNull())
                continue;
            Json::Value* target = Utils::jsonPathToWrite(tables, f.path);
            ASSERT_NE(target, nullptr) << label << " " << f.path;
            *target = v;
            values.emplace_back(f.path, v);
        }
        std::string text;
        ASSERT_EQ(textFromTables(spec, tables, text), 0) << label;
        Json::Value back = tables;
        ASSERT_EQ(textToTables(spec, text, back), 0) << label << ": " << text;
        // Lossy fields are left out: their members go back to what they held.
        for (const TextField& f : spec.fields) {
            Json::Value* member = f.path && (f.options & fieldLossy) ? Utils::jsonPathToWrite(back, f.path) : nullptr;
            if (member != nullptr)
                *member = Utils::jsonPath(tables, f.path);
        }
        std::string again;
        ASSERT_EQ(textFromTables(spec, back, again), 0) << label;
        EXPECT_EQ(again, text) << label;
        for (const auto& [path, v] : values)
            EXPECT_EQ(Utils::jsonWriteCompact(Utils::jsonPath(back, path)), Utils::jsonWriteCompact(v))
                << label << " " << path << " in " << text;
    }
}

// --- the checks on descriptions of their own ------------------------------------

const TableSpec (&kTables)[2] = ConfigTest::kEveryKindTables;

TEST(RecordChecks, LayoutFaultsAreFound)
{
    const FieldSpec good[] = {Field::u16(0, "T.a"), Field::bit(2, 1, 0, "T.b0"), Field::bit(2, 1, 7, "T.b7"),
                              Field::getOnly(Field::u8(3, "U.g")), Field::setOnly(Field::u8(3, "U.s"))};
    EXPECT_TRUE(layoutFaults(RecordSpec{"Good", 4, kTables, good}).empty());

    struct Case {
        FieldSpec a;
        FieldSpec b;
        const char* fault;
    } cases[] = {
        {Field::u16(0, "T.a"), Field::u8(1, "T.b"), "overlaps"},
        {Field::u8(0, "T.a"), Field::u32(1, "T.b"), "outside the record"},
        {Field::u8(0, "T.a"), Field::u8(1, "V.b"), "names no table"},
        {Field::u8(0, "T.a"), Field::make(1, FieldKind::U16, 1, "T.b"), "width"},
        {Field::u8(0, "T.a"), Field::enumeration(1, 1, "T.b", nullptr), "without names"},
        {Field::u8(0, "T.a"), Field::hook(1, 1, "T.b", nullptr), "without a function"},
        {Field::bit(0, 1, 3, "T.a"), Field::bit(0, 1, 3, "T.b"), "overlaps"},
        {Field::bit(0, 1, 3, "T.a"), Field::u8(0, "T.b"), "overlaps"},
        {Field::u8(0, "T.a"), Field::bit(0, 1, 9, "T.b"), "outside its flag word"},
        {Field::u8(0, "T.a"), Field::u8(1, "T.a"), "two fields convert T.a"},
        {Field::u8(0, "T.a"), Field::repeat(Field::u8(1, "T.b[{i}]"), 2, 0), "repeats overlap"},
        {Field::u8(0, "T.a"), Field::repeat(Field::u8(1, "T.b"), 2, 1), "without an {i} slot"},
    };
    for (const Case& c : cases) {
        const FieldSpec fields[] = {c.a, c.b};
        std::vector<std::string> faults = layoutFaults(RecordSpec{"Bad", 4, kTables, fields});
        std::string all;
        for (const std::string& f : faults)
            all += f + "\n";
        EXPECT_NE(all.find(c.fault), std::string::npos) << c.fault << " not in:\n" << all;
    }
}

TEST(RecordChecks, RoundTripsOfEveryKind)
{
    std::mt19937_64 random(24);
    EXPECT_TRUE(layoutFaults(ConfigTest::kEveryKindRecord).empty());
    recordRoundTrips(ConfigTest::kEveryKindRecord, random, "EveryKind");
    RecordSpec unslotted{"Unslotted", 58, kTables, ConfigTest::kEveryKind, 60, 16};
    EXPECT_FALSE(layoutFaults(unslotted).empty());
    ConfigTest::CEveryKindPerChannel channels;
    EXPECT_TRUE(layoutFaults(channels.spec).empty());
    recordRoundTrips(channels.spec, random, "EveryKindPerChannel");

    // A table that names two codes alike does not survive, and is caught.
    const NameValue twice[] = {{"A", 0}, {"A", 1}, {nullptr, 0}};
    const FieldSpec fields[] = {Field::enumeration(0, 1, "T.a", twice)};
    RecordSpec bad{"Twice", 1, kTables, fields};
    EXPECT_TRUE(layoutFaults(bad).empty());
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        recordRoundTrips(bad, random, "Twice");
    }
    EXPECT_GT(results.size(), 0);
}

TEST(RecordChecks, TextRoundTrips)
{
    std::mt19937_64 random(24);
    textRoundTrips(ConfigTest::kEveryTextFields, random, "Fields");
    textRoundTrips(ConfigTest::kEveryTextLines, random, "Lines");

    // A field whose empty text reads back as true is caught, unless it is
    // marked lossy.
    TextField unstable[] = {{.path = "T.a"}, {.path = "T.s", .parse = TextParse::boolIf, .word = ""}};
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        textRoundTrips(TextSpec{"Unstable", kTables, unstable}, random, "Unstable");
    }
    EXPECT_GT(results.size(), 0);
    unstable[1].options = fieldLossy;
    textRoundTrips(TextSpec{"Lossy", kTables, unstable}, random, "Lossy");
}

// --- every registered record, text and type row ------------------------------

TEST(RecordRegistry, EveryRecordKeepsItsLayoutAndRoundTrips)
{
    std::mt19937_64 random(24);
    std::set<std::string> names;
    for (const RecordSpec* spec : registeredRecords()) {
        ASSERT_NE(spec, nullptr);
        EXPECT_TRUE(names.insert(spec->name).second) << "two records named " << spec->name;
        for (const std::string& fault : layoutFaults(*spec))
            ADD_FAILURE() << fault;
        recordRoundTrips(*spec, random, spec->name);
    }
    for (const TextSpec* spec : registeredTexts()) {
        ASSERT_NE(spec, nullptr);
        EXPECT_TRUE(names.insert(spec->name).second) << "two texts named " << spec->name;
        textRoundTrips(*spec, random, spec->name);
    }
}

TEST(RecordRegistry, EveryTypeRowIsComplete)
{
    std::set<std::pair<int, int>> seen;
    for (const CommandRow& row : configTypeRows()) {
        std::string label = "type " + std::to_string(row.type) + "/" + std::to_string(row.subType);
        EXPECT_TRUE(seen.insert({row.type, row.subType}).second) << label << " twice";
        for (const CommandRow& other : configTypeRows()) {
            if (&other != &row && other.type == row.type) {
                EXPECT_TRUE(row.subType != anySubType) << label << ": any sub-type beside other rows";
            }
        }
        EXPECT_TRUE(row.query != QueryForm::none || row.change != ChangeForm::none) << label;
        switch (row.query) {
        case QueryForm::record:
        case QueryForm::listed:
            EXPECT_TRUE(row.record || row.getRecord) << label;
            EXPECT_GT(row.querySize, 0u) << label;
            if (row.record) {
                EXPECT_EQ(row.record->size, row.querySize) << label;
            }
            break;
        case QueryForm::text:
        case QueryForm::string:
            EXPECT_TRUE(row.text || row.getText) << label;
            break;
        case QueryForm::handler:
            EXPECT_NE(row.queryHandler, nullptr) << label;
            break;
        case QueryForm::none:
            break;
        }
        switch (row.change) {
        case ChangeForm::fixed:
            EXPECT_TRUE(row.record || row.setRecord) << label;
            if (row.record) {
                EXPECT_EQ(row.record->size, row.changeSize) << label;
            }
            break;
        case ChangeForm::passed:
            EXPECT_TRUE(row.text || row.record || row.setRecord || row.setText) << label;
            break;
        case ChangeForm::text:
            EXPECT_TRUE(row.text || row.setText) << label;
            break;
        case ChangeForm::handler:
            EXPECT_NE(row.changeHandler, nullptr) << label;
            break;
        case ChangeForm::none:
            break;
        }
    }
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
