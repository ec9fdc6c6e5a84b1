// The record engine: every field kind both ways, per-channel walks, the
// store's read and write order, refusals that write nothing, secrets and
// the two text layouts; the reserved-port rule of the converter.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_RecordEngineTest {

using ConfigTest::CSpyStore;
using ConfigTest::bytesOf;
using ConfigTest::hexOf;
using namespace std::string_view_literals;

Json::Value json(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

// Equal as JSON text (numbers of either sign kind compare by value).
bool same(const Json::Value& a, const Json::Value& b)
{
    return Utils::jsonWriteCompact(a) == Utils::jsonWriteCompact(b);
}

const NameValue kModes[] = {{"TCP", 0}, {"UDP", 1}, {"MCAST", 2}, {nullptr, 0}};

// "HH:MM" <-> two bytes.
bool clockHook(FieldContext& c)
{
    if (c.toRecord) {
        int h = 0, m = 0;
        if (std::sscanf(Utils::jsonToText(Utils::jsonPath(c.tables, c.path)).c_str(), "%d:%d", &h, &m) != 2)
            return false;
        c.out[0] = static_cast<uint8_t>(h);
        c.out[1] = static_cast<uint8_t>(m);
        return true;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", c.in[0], c.in[1]);
    Json::Value* v = Utils::jsonPathToWrite(*c.writable, c.path);
    if (v == nullptr)
        return false;
    *v = text;
    return true;
}

TEST(RecordEngine, FieldKindsBothWays)
{
    struct Case {
        FieldSpec field;
        const char* value;    // "T"."v" for the get; null: no member
        const char* getHex;   // the field after the get, from bytes of 0xAA; "fail": result 1
        const char* setHex;   // the bytes of the set (null: getHex)
        const char* back;     // "T"."v" after the set; null: no member; "fail": result 1
    };
    const Case cases[] = {
        {Field::u8(0, "T.v"), "300", "2c", nullptr, "44"},
        {Field::u16(0, "T.v"), "70000", "7011", nullptr, "4464"},
        {Field::u32(0, "T.v"), "-1", "ffffffff", nullptr, "4294967295"},
        {Field::u32(0, "T.v", fieldSignedJson), "4294967295", "ffffffff", nullptr, "-1"},
        {Field::u16(0, "T.v"), "\"12\"", "0000", nullptr, "0"},
        {Field::u16(0, "T.v"), nullptr, "0000", nullptr, "0"},
        {Field::i32(0, "T.v"), "-5", "fbffffff", nullptr, "-5"},
        {Field::f32(0, "T.v"), "1.5", "0000c03f", nullptr, "1.5"},
        {Field::text(0, 8, "T.v"), "\"abcdefghij\"", "61626364656667" "00", nullptr, "\"abcdefg\""},
        {Field::text(0, 4, "T.v"), "true", "74727500", nullptr, "\"tru\""},
        {Field::text(0, 4, "T.v"), "12", "00000000", nullptr, "\"\""},
        {Field::text(0, 4, "T.v"), "\"x\"", "78000000", "41424344", "\"ABCD\""},  // a full field has no NUL
        {Field::ipv4(0, "T.v"), "\"192.168.1.10\"", "c0a8010a", nullptr, "\"192.168.1.10\""},
        {Field::ipv4(0, "T.v"), "\"1.2.3.300\"", "0102032c", nullptr, "\"1.2.3.44\""},
        {Field::boolean(0, 1, "T.v"), "\"x\"", "01", "02", "true"},
        {Field::boolean(0, 4, "T.v"), "0", "00000000", nullptr, "false"},
        {Field::boolean(0, 1, "T.v", fieldBoolIsOne), "true", "01", "02", "false"},
        {Field::boolean(0, 4, "T.v", fieldBoolPositive), "true", "01000000", "ffffffff", "false"},
        {Field::bit(0, 1, 3, "T.v"), "true", "aa", "f7", "false"},
        {Field::bit(0, 2, 12, "T.v"), "1", "aaba", nullptr, "true"},
        {Field::bit(0, 1, 1, "T.v"), "false", "a8", nullptr, "false"},
        {Field::enumeration(0, 1, "T.v", kModes), "\"UDP\"", "01", nullptr, "\"UDP\""},
        {Field::enumeration(0, 1, "T.v", kModes), "\"RTP\"", "fail", "09", "fail"},
        {Field::enumeration(0, 1, "T.v", kModes), "1", "fail", "00", "\"TCP\""},
        {Field::enumeration(0, 1, "T.v", kModes, fieldEnumLeave), "\"RTP\"", "aa", "09", nullptr},
        {Field::enumeration(0, 4, "T.v", kModes, fieldEnumDefault, 2), "\"RTP\"", "02000000", "09000000",
         "\"MCAST\""},
        // Numbers outside the mask's bits select nothing.
        {Field::mask(0, "T.v"), "[0, 2, 2, 33, -1, 4294967297, \"x\"]", "05000000", nullptr, "[0, 2]"},
        {Field::mask(0, "T.v"), "\"text\"", "00000000", nullptr, "[]"},
        {Field::mask(0, "T.v"), nullptr, "aaaaaaaa", "00000080", "[31]"},
        {Field::colour(0, "T.v"), "[1, 2, 3, 4]", "01020304", nullptr, "[1, 2, 3, 4]"},
        {Field::colour(0, "T.v"), "[255, 256, -1, 0]", "ff000000", nullptr, "[255, 0, 0, 0]"},
        {Field::repeat(Field::u8(0, "T.v[{i}]"), 3, 1), "[1, 2, 3]", "010203", nullptr, "[1, 2, 3]"},
        {Field::repeat(Field::u16(0, "T.v[{i}].n"), 2, 2), "[{\"n\": 1}]", "01000000", nullptr,
         "[{\"n\": 1}, {\"n\": 0}]"},
        {Field::hook(0, 2, "T.v", &clockHook), "\"07:45\"", "072d", nullptr, "\"07:45\""},
        {Field::hook(0, 2, "T.v", &clockHook), "\"late\"", "fail", "0102", "\"01:02\""},
        // A member of another kind leaves the bytes of a typed field.
        {Field::u16(0, "T.v", fieldGetIfTyped), "\"12\"", "aaaa", nullptr, "43690"},
        {Field::u16(0, "T.v", fieldGetIfTyped), "1.5", "aaaa", nullptr, "43690"},
        {Field::i32(0, "T.v", fieldGetIfTyped), "true", "01000000", nullptr, "1"},
        {Field::boolean(0, 1, "T.v", fieldGetIfTyped), "1", "aa", nullptr, "true"},
        {Field::text(0, 4, "T.v", fieldGetIfTyped), "false", "aaaaaaaa", "78000000", "\"x\""},
        {Field::enumeration(0, 1, "T.v", kModes, fieldGetIfTyped), "null", "aa", "01", "\"UDP\""},
        {Field::getOnly(Field::u8(0, "T.v")), "5", "05", nullptr, nullptr},
        {Field::setOnly(Field::u8(0, "T.v")), "5", "aa", nullptr, "170"},
    };
    for (const Case& c : cases) {
        const FieldSpec fields[] = {c.field};
        const TableSpec tables[] = {{"T"}};
        uint32_t size = c.field.width * c.field.count;
        RecordSpec spec{"Kind", size, tables, fields};
        std::string label = std::string(c.field.path) + " " + (c.value ? c.value : "(none)") + " kind " +
                            std::to_string(static_cast<int>(c.field.kind));

        Json::Value in = json("{\"T\": {}}");
        if (c.value)
            in["T"]["v"] = json(c.value);
        std::vector<uint8_t> record(size, 0xAA);
        int rc = recordFromTables(spec, in, record.data(), record.size(), 0, 0);
        if (std::string(c.getHex) == "fail") {
            EXPECT_EQ(rc, 1) << label;
        } else {
            EXPECT_EQ(rc, 0) << label;
            EXPECT_EQ(hexOf(record.data(), record.size()), c.getHex) << label;
        }

        std::vector<uint8_t> bytes = bytesOf(c.setHex ? c.setHex : c.getHex);
        Json::Value out = json("{\"T\": {}}");
        rc = recordToTables(spec, bytes.data(), bytes.size(), out, 0, 0);
        if (c.back && std::string(c.back) == "fail") {
            EXPECT_EQ(rc, 1) << label;
            EXPECT_EQ(out, json("{\"T\": {}}")) << label;
        } else if (c.back == nullptr) {
            EXPECT_EQ(rc, 0) << label;
            EXPECT_FALSE(out["T"].isMember("v")) << label;
        } else {
            EXPECT_EQ(rc, 0) << label;
            EXPECT_TRUE(same(out["T"]["v"], json(c.back))) << label << ": " << Utils::jsonWriteCompact(out["T"]["v"]);
        }
    }
}

TEST(RecordEngine, SetIntoAMemberOfAnotherKindWritesNothing)
{
    const FieldSpec fields[] = {Field::u8(0, "T.a"), Field::u8(1, "T.s.x")};
    const TableSpec tables[] = {{"T"}};
    RecordSpec spec{"Kind", 2, tables, fields};
    Json::Value t = json(R"({"T": {"a": 0, "s": "text"}})");
    const uint8_t record[] = {7, 8};
    EXPECT_EQ(recordToTables(spec, record, sizeof record, t, 0, 0), 1);
    EXPECT_EQ(t["T"]["s"], "text");

    CSpyStore store;
    store.spy.tables = json(R"({"T": {"a": 0, "s": "text"}})");
    EXPECT_EQ(CDVRIPConfigManager::instance()->setRecord(spec, record, sizeof record), 1);
    EXPECT_TRUE(store.spy.changes.empty());
}

TEST(RecordEngine, PerChannelRecordsAndWalks)
{
    const FieldSpec fields[] = {Field::u8(0, "T[{ch}].n"), Field::u8(1, "T[{ch}].list[1]")};
    const TableSpec tables[] = {{"T"}};
    RecordSpec all{"Channels", 2, tables, fields, 2};
    RecordSpec limited{"Channels", 2, tables, fields, 2, 16};
    Json::Value t = json(R"({"T": []})");
    for (int c = 0; c < 20; ++c) {
        t["T"][c]["n"] = c + 1;
        t["T"][c]["list"][1] = 100 + c;
    }

    std::vector<uint8_t> record(40, 0xEE);
    EXPECT_EQ(recordFromTables(all, t, record.data(), record.size(), -1, 20), 0);
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[39], 119);
    std::fill(record.begin(), record.end(), 0xEE);
    EXPECT_EQ(recordFromTables(limited, t, record.data(), record.size(), -1, 20), 0);
    EXPECT_EQ(record[31], 115);
    EXPECT_EQ(record[32], 0xEE);  // channel 16 and on are not walked
    EXPECT_EQ(recordFromTables(all, t, record.data(), record.size(), 3, 20), 0);
    EXPECT_EQ(record[0], 4);
    EXPECT_EQ(record[1], 103);

    // Channels out of range and buffers too short are refused.
    for (int channel : {-2, 20, 21})
        EXPECT_EQ(recordFromTables(all, t, record.data(), record.size(), channel, 20), 1) << channel;
    EXPECT_EQ(recordFromTables(all, t, record.data(), 39, -1, 20), 1);
    EXPECT_EQ(recordFromTables(limited, t, record.data(), 32, -1, 20), 0);
    EXPECT_EQ(recordToTables(all, record.data(), 1, t, 0, 20), 1);

    // A set of channel -1 reads the records one after another.
    std::vector<uint8_t> in(6);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(50 + i);
    Json::Value out = json(R"({"T": [{"n": 0, "keep": true}]})");
    EXPECT_EQ(recordToTables(all, in.data(), in.size(), out, -1, 3), 0);
    EXPECT_EQ(Utils::jsonWriteCompact(out["T"]),
              "[{\"keep\":true,\"list\":[null,51],\"n\":50},{\"list\":[null,53],\"n\":52},{\"list\":[null,55],\"n\":54}]\n");
}

const TableSpec kOrderTables[] = {{"First"}, {"Optional", tableOptional}, {"ReadOnly", tableReadOnly}, {"Last"}};
const NameValue kOnOff[] = {{"Off", 0}, {"On", 1}, {nullptr, 0}};
const FieldSpec kOrderFields[] = {
    Field::u8(0, "Last.a"),
    Field::u8(1, "First.a"),
    Field::u8(2, "Optional.a"),
    Field::u8(3, "ReadOnly.a"),
    Field::enumeration(4, 1, "Last.mode", kOnOff),
};
const RecordSpec kOrderRecord{"OrderTest", 5, kOrderTables, kOrderFields};

TEST(RecordEngine, StoreReadsAndWritesTablesInOrder)
{
    CSpyStore store;
    store.spy.tables = json(R"({"First": {"a": 1, "other": "kept"}, "Optional": {"a": 2},
                                "ReadOnly": {"a": 3}, "Last": {"a": 4, "mode": "On"}})");
    CDVRIPConfigManager* converter = CDVRIPConfigManager::instance();
    uint8_t record[5] = {};
    ASSERT_EQ(converter->getRecord(kOrderRecord, record, sizeof record), 0);
    EXPECT_EQ(hexOf(record, 5), "0401020301");

    const uint8_t change[5] = {40, 10, 20, 30, 0};
    store.spy.wordToReturn = 0;
    EXPECT_EQ(converter->setRecord(kOrderRecord, change, sizeof change), 0);
    ASSERT_EQ(store.spy.changedTables(), (std::vector<std::string>{"First", "Optional", "Last"}));
    EXPECT_TRUE(same(store.spy.lastChange("First"), json(R"({"a": 10, "other": "kept"})")));
    EXPECT_TRUE(same(store.spy.lastChange("Last"), json(R"({"a": 40, "mode": "Off"})")));
    for (const auto& c : store.spy.changes) {
        EXPECT_EQ(c.callerWord, 0);
        EXPECT_EQ(c.option, 0x100);
    }

    // The words that come back are OR-ed into the result.
    store.spy.changes.clear();
    store.spy.wordToReturn = 0x02;
    EXPECT_EQ(converter->setRecord(kOrderRecord, change, sizeof change), 0x02);

    // An optional table the store refuses is skipped both ways; a required
    // one fails the get and ends the set after the tables before it.
    store.spy.wordToReturn = 0;
    store.spy.changes.clear();
    store.spy.refused = {"Optional"};
    std::memset(record, 0xEE, sizeof record);
    EXPECT_EQ(converter->getRecord(kOrderRecord, record, sizeof record), 0);
    EXPECT_EQ(record[2], 0xEE);
    EXPECT_EQ(converter->setRecord(kOrderRecord, change, sizeof change), 0);
    EXPECT_EQ(store.spy.changedTables(), (std::vector<std::string>{"First", "Last"}));
    store.spy.changes.clear();
    store.spy.refused = {"ReadOnly"};
    EXPECT_EQ(converter->getRecord(kOrderRecord, record, sizeof record), 1);
    EXPECT_EQ(converter->setRecord(kOrderRecord, change, sizeof change), 1);
    EXPECT_EQ(store.spy.changedTables(), (std::vector<std::string>{"First", "Optional"}));

    // An unknown code fails before its table is written.
    store.spy.changes.clear();
    store.spy.refused.clear();
    const uint8_t badMode[5] = {40, 10, 20, 30, 7};
    EXPECT_EQ(converter->setRecord(kOrderRecord, badMode, sizeof badMode), 1);
    EXPECT_EQ(store.spy.changedTables(), (std::vector<std::string>{"First", "Optional"}));
    EXPECT_EQ(converter->setRecord(kOrderRecord, nullptr, 5), 1);
    EXPECT_EQ(converter->setRecord(kOrderRecord, change, 4), 1);
}

// A table needed only by the query's optional reading, a member a query
// needs, a range a change checks, a default only a query takes.
const TableSpec kGuardTables[] = {{"Net", 0, "eth0"}, {"Extra", tableOptionalGet}};
const FieldSpec kGuardFields[] = {
    Field::u8(0, "Net.eth0.a"),
    Field::limited(Field::u16(1, "Net.b"), 1, 150),
    Field::enumeration(3, 1, "Net.mode", kModes, fieldEnumGetDefault, 1),
    Field::u8(4, "Extra.c"),
};
const RecordSpec kGuardRecord{"Guard", 5, kGuardTables, kGuardFields};

TEST(RecordEngine, RequiredMembersRangesAndQueryDefaults)
{
    CSpyStore store;
    store.spy.tables = json(R"({"Net": {"eth0": {"a": 7}, "b": 9, "mode": "RTP"}, "Extra": {"c": 3}})");
    CDVRIPConfigManager* converter = CDVRIPConfigManager::instance();
    uint8_t record[5] = {};
    ASSERT_EQ(converter->getRecord(kGuardRecord, record, sizeof record), 0);
    EXPECT_EQ(hexOf(record, 5), "0709000103");  // an unknown mode reads as the default
    store.spy.refused = {"Extra"};
    std::memset(record, 0xEE, sizeof record);
    ASSERT_EQ(converter->getRecord(kGuardRecord, record, sizeof record), 0);
    EXPECT_EQ(record[4], 0xEE);
    // ... while the change needs the table.
    const uint8_t change[5] = {1, 150, 0, 2, 4};
    EXPECT_EQ(converter->setRecord(kGuardRecord, change, sizeof change), 1);
    EXPECT_EQ(store.spy.changedTables(), (std::vector<std::string>{"Net"}));
    store.spy.refused.clear();
    store.spy.changes.clear();
    EXPECT_EQ(converter->setRecord(kGuardRecord, change, sizeof change), 0);
    EXPECT_TRUE(same(store.spy.lastChange("Net"), json(R"({"eth0": {"a": 1}, "b": 150, "mode": "MCAST"})")));

    // Values outside the range, and codes the table lacks, are refused.
    for (auto [at, value] : {std::pair{1, 0}, {1, 151}, {3, 3}}) {
        uint8_t bad[5] = {1, 150, 0, 2, 4};
        bad[at] = static_cast<uint8_t>(value);
        store.spy.changes.clear();
        EXPECT_EQ(converter->setRecord(kGuardRecord, bad, sizeof bad), 1) << at << "=" << value;
        EXPECT_TRUE(store.spy.changes.empty());
    }
    // A query fails without the member it needs.
    store.spy.tables["Net"].removeMember("eth0");
    EXPECT_EQ(converter->getRecord(kGuardRecord, record, sizeof record), 1);
}

TEST(RecordEngine, WithoutAConfigurationManagerEveryCallFails)
{
    ConfigTest::CFrameworkUp framework;
    CDVRIPConfigManager* converter = CDVRIPConfigManager::instance();
    uint8_t record[5];
    std::memset(record, 0xEE, sizeof record);
    EXPECT_EQ(converter->getRecord(kOrderRecord, record, sizeof record), 1);
    EXPECT_EQ(hexOf(record, 5), "eeeeeeeeee");
    EXPECT_EQ(converter->setRecord(kOrderRecord, record, sizeof record), 1);
    std::string text;
    const TextField fields[] = {{.path = "T.a"}};
    const TableSpec tables[] = {{"T"}};
    TextSpec spec{"TextTest", tables, fields};
    EXPECT_EQ(converter->getText(spec, text), 1);
    EXPECT_EQ(converter->setText(spec, "x"), 1);
}

TEST(RecordEngine, SecretsAreMaskedAndKept)
{
    const FieldSpec fields[] = {Field::text(0, 16, "T.Password", fieldSecret), Field::text(16, 16, "T.Name")};
    const TableSpec tables[] = {{"T"}};
    RecordSpec spec{"Secret", 32, tables, fields};
    CSpyStore store;
    store.spy.tables = json(R"({"T": {"Password": "s3cret", "Name": "admin"}})");
    CDVRIPConfigManager* converter = CDVRIPConfigManager::instance();
    uint8_t record[32];
    ASSERT_EQ(converter->getRecord(spec, record, sizeof record), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(record), "******");
    EXPECT_STREQ(reinterpret_cast<char*>(record + 16), "admin");

    // Written back as read: the stored secret stays.
    EXPECT_EQ(converter->setRecord(spec, record, sizeof record), 0);
    EXPECT_EQ(store.spy.lastChange("T")["Password"], "s3cret");
    // A new one replaces it; an empty one reads empty, not masked.
    std::memcpy(record, "other\0", 6);
    EXPECT_EQ(converter->setRecord(spec, record, sizeof record), 0);
    EXPECT_EQ(store.spy.lastChange("T")["Password"], "other");
    store.spy.tables["T"]["Password"] = "";
    ASSERT_EQ(converter->getRecord(spec, record, sizeof record), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(record), "");

    const TextField textFields[] = {{.path = "T.Name"}, {.path = "T.Password", .options = fieldSecret}};
    TextSpec text{"SecretText", tables, textFields};
    store.spy.tables["T"]["Password"] = "s3cret";
    std::string out;
    ASSERT_EQ(converter->getText(text, out), 0);
    EXPECT_EQ(out, "admin&&******");
    EXPECT_EQ(converter->setText(text, out), 0);
    EXPECT_EQ(store.spy.lastChange("T")["Password"], "s3cret");
}

TEST(RecordEngine, SeparatedTextFields)
{
    const TextField fields[] = {
        {.path = "T.Address"},
        {.path = "T.Port", .format = TextFormat::integer, .parse = TextParse::integer, .separator = ":"},
        {.path = "T.List[0]", .absent = TextAbsent::asEmpty},
        {.path = "T.List[1]", .absent = TextAbsent::asEmpty},
        {.path = nullptr, .format = TextFormat::empty, .parse = TextParse::ignore},
        {.path = "T.Enable", .format = TextFormat::boolWords, .parse = TextParse::boolUnless, .absent = TextAbsent::asEmpty,
         .word = "false"},
        {.path = "T.Dhcp", .format = TextFormat::boolDigits, .parse = TextParse::boolIf, .word = "1"},
        {.path = "T.Dns", .parse = TextParse::text, .label = "PrimaryIp=", .maxChars = 7},
    };
    const TableSpec tables[] = {{"T"}};
    TextSpec spec{"Fields", tables, fields};
    Json::Value t = json(R"({"T": {"Address": "mail", "Port": 25, "List": ["a"], "Enable": false, "Dhcp": 1,
                               "Dns": "192.168.100.1"}})");
    std::string text;
    ASSERT_EQ(textFromTables(spec, t, text), 0);
    EXPECT_EQ(text, "mail:25&&a&&&&&&false&&1&&PrimaryIp=192.168");

    struct Case {
        std::string_view text;
        const char* expect;
    } cases[] = {
        {"smtp:587&&x&&y&&z&&true&&0&&PrimaryIp=8.8.8.8",
         R"({"Address": "smtp", "Port": 587, "List": ["x", "y"], "Enable": true, "Dhcp": false, "Dns": "8.8.8.8"})"},
        // A short text: absent fields keep their member or convert as empty.
        {"smtp", R"({"Address": "smtp", "Port": 25, "List": ["", ""], "Enable": true, "Dhcp": 1,
                     "Dns": "192.168.100.1"})"},
        // Trimmed of tabs and line ends; the text ends at its first NUL.
        {"\tsmtp\r\n:x1&&a&&b&&&&false&&1&&9.9.9.9\0&&more"sv,
         R"({"Address": "smtp", "Port": 0, "List": ["a", "b"], "Enable": false, "Dhcp": true, "Dns": "9.9.9.9"})"},
        {"", R"({"Address": "mail", "Port": 25, "List": ["", ""], "Enable": true, "Dhcp": 1, "Dns": "192.168.100.1"})"},
    };
    for (const Case& c : cases) {
        Json::Value out = t;
        ASSERT_EQ(textToTables(spec, c.text, out), 0) << c.text;
        EXPECT_TRUE(same(out["T"], json(c.expect))) << c.text << ": " << Utils::jsonWriteCompact(out["T"]);
    }
}

TEST(RecordEngine, KeyValueLines)
{
    const TextField fields[] = {
        {.path = "T.Enable", .format = TextFormat::boolDigits, .parse = TextParse::boolIf, .label = "Enable",
         .word = "1"},
        {.path = "T.Port", .format = TextFormat::unsignedInteger, .parse = TextParse::unsignedInteger,
         .label = "Port"},
    };
    const TableSpec tables[] = {{"T"}};
    TextSpec spec{"Lines", tables, fields, TextLayout::lines};
    Json::Value t = json(R"({"T": {"Enable": true, "Port": 8080}})");
    std::string text;
    ASSERT_EQ(textFromTables(spec, t, text), 0);
    EXPECT_EQ(text, "Enable:1\r\nPort:8080\r\n");

    Json::Value out = t;
    ASSERT_EQ(textToTables(spec, "Port:  9000\r\nOther:1\r\n", out), 0);
    EXPECT_EQ(out["T"]["Port"], 9000u);
    EXPECT_EQ(out["T"]["Enable"], true);  // no line: kept
    ASSERT_EQ(textToTables(spec, "Enable:0\r\nPort:1", out), 0);  // no line end: not read
    EXPECT_EQ(out["T"]["Enable"], false);
    EXPECT_EQ(out["T"]["Port"], 9000u);
}

TEST(RecordEngine, KeyedLinesAsTheTextProtocolReadsThem)
{
    const TextField fields[] = {
        {.path = "T.Time", .format = TextFormat::integer, .parse = TextParse::atoiInteger,
         .absent = TextAbsent::asEmpty, .label = "Time"},
        {.path = "T.Name", .label = "Name"},
        {.path = "T.Key", .label = "Key", .options = fieldSecret},
    };
    const TableSpec tables[] = {{"T"}};
    TextSpec spec{"Keyed", tables, fields, TextLayout::keyedLines};
    const Json::Value t = json(R"({"T": {"Time": -5, "Name": "a", "Key": "k"}})");
    std::string text;
    ASSERT_EQ(textFromTables(spec, t, text), 0);
    EXPECT_EQ(text, "Time:-5\r\nName:a\r\nKey:******\r\n");

    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        // The last line of a key wins; the mask keeps the key.
        {"Name:b\r\nName:c\r\nTime:7\r\nKey:******\r\n", R"({"Time": 7, "Name": "c", "Key": "k"})"},
        // Numbers as atoi reads them; a value ends at a further ':'.
        {"Time: \v+12x\r\nName:d:e\r\n", R"({"Time": 12, "Name": "d", "Key": "k"})"},
        // Nothing after the first empty line; an absent number reads 0.
        {"Key:new\r\n\r\nTime:9\r\nName:z\r\n", R"({"Time": 0, "Name": "a", "Key": "new"})"},
    };
    for (const Case& c : cases) {
        Json::Value out = t;
        ASSERT_EQ(textToTables(spec, c.text, out), 0) << c.text;
        EXPECT_TRUE(same(out["T"], json(c.expect))) << c.text << ": " << Utils::jsonWriteCompact(out["T"]);
    }
}

TEST(RecordEngine, SlotsAndTablesOfPaths)
{
    EXPECT_EQ(fillSlots("Encode[{ch}].Main[{i}].{ch}", 3, 1), "Encode[3].Main[1].3");
    const TableSpec tables[] = {{"Net"}, {"Network"}, {"VideoStandard"}};
    EXPECT_EQ(tableOfPath(tables, "Network.eth0.IPAddress"), 1);
    EXPECT_EQ(tableOfPath(tables, "Net[2]"), 0);
    EXPECT_EQ(tableOfPath(tables, "VideoStandard"), 2);
    EXPECT_EQ(tableOfPath(tables, "Networks.x"), -1);
    EXPECT_EQ(tableOfPath(tables, nullptr), -1);
}

TEST(DVRIPConfigManager, ReservedPorts)
{
    for (int port : {0, 80, 1024, 1900, 3800, 5000, 5050, 8090, 8100, 8121, 9999, 37776, 37777, 37778, 37780,
                     37800, 37880, 39999, 65536 + 80})  // the last is port 80 as 16 bits
        EXPECT_TRUE(isReservedPort(port)) << port;
    for (int port : {1025, 8080, 8089, 8122, 36666, 37779, 37881, 65535, -1})
        EXPECT_FALSE(isReservedPort(port)) << port;
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
