// The general record, the daylight-saving text and the serial-port record
// against the spy store: records written by offset from their layouts, the
// JSON each change hands to the store.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/GeneralRecords.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "infra/infra3/Time.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_GeneralRecordsTest {

using ConfigTest::converter;
using ConfigTest::hexOf;
using ConfigTest::parseJson;
using ConfigTest::Record;
using ConfigTest::same;

class GeneralRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_store.spy.tables = parseJson(R"({
            "General": {"LocalNo": 513, "MachineName": "kept"},
            "Locales": {"TimeFormat": "dd/MM/yyyy hh:mm:ss", "DSTEnable": true,
                        "DSTStart": {"Year": 1999, "Month": 3, "Week": 5, "Day": 0, "Hour": 2, "Minute": 0},
                        "DSTEnd": {"Year": 1999, "Month": 10, "Week": -1, "Day": 0, "Hour": 3, "Minute": 0}},
            "VideoStandard": "NTSC",
            "Language": "LANG_NR",
            "StorageGroup": [{"Name": "a"}, {"OverWrite": "yes"}, {"OverWrite": true}, {"OverWrite": false}],
            "MediaGlobal": {"PacketLength": 300},
            "GUISet": [{"AutoLogout": 10}, {"AutoLogout": 20}],
            "Comm": [{"ProtocolName": "PTZ", "Attribute": [9600, 8, "Even", "1.5"]}]
        })");
    }
    std::vector<uint8_t> general()
    {
        Record r(22, 0xEE);
        EXPECT_EQ(converter().getRecord(kGeneralRecord, r.data(), r.size()), 0);
        return r.bytes;
    }

    ConfigTest::CSpyStore m_store;
};

TEST_F(GeneralRecordTest, QueryFromTheTables)
{
    // 513 LocalNo, NTSC, "LANG_NR" as Bosnian's 37, the first integral or
    // boolean "OverWrite", the packet length's low byte, the first GUISet's
    // log-out, order 2, "/" and the 12-hour clock, DST on.
    Record want(22, 0xEE);
    want.u16(8, 513).u8(10, 1).u8(11, 37).u8(12, 1).u8(13, 300 & 0xFF).u8(14, 10).u8(15, 2).u8(16, 2).u8(17, 1).u8(18, 1);
    EXPECT_EQ(hexOf(general().data(), 22), hexOf(want.data(), 22));

    // "GUISet" is optional: refused, its byte stays; as an object it is read.
    m_store.spy.refused.insert("GUISet");
    EXPECT_EQ(general()[14], 0xEE);
    m_store.spy.refused.clear();
    m_store.spy.tables["GUISet"] = parseJson(R"({"AutoLogout": 7})");
    EXPECT_EQ(general()[14], 7);

    // Names the tables do not know fail the query.
    for (const char* table : {"VideoStandard", "Language"}) {
        Json::Value kept = m_store.spy.tables[table];
        m_store.spy.tables[table] = "Klingon";
        Record r(22);
        EXPECT_EQ(converter().getRecord(kGeneralRecord, r.data(), r.size()), 1) << table;
        m_store.spy.tables[table] = kept;
    }
    m_store.spy.refused.insert("MediaGlobal");
    Record r(22);
    EXPECT_EQ(converter().getRecord(kGeneralRecord, r.data(), r.size()), 1);
}

TEST_F(GeneralRecordTest, TimeFormatBothWays)
{
    struct Read {
        const char* format;
        uint8_t order, separator, clock;
    } reads[] = {
        {"yyyy-MM-dd HH:mm:ss", 0, 1, 0}, {"dd/MM/yyyy hh:mm:ss", 2, 2, 1}, {"MM.dd.yyyy HH:mm:ss", 1, 0, 0},
        {"MM-dd HH:mm:ss", 1, 1, 0},  // no year: it sorts last
        {"yyyy.dd.MM", 0, 0, 0},      // no order matches: 0
        {"HH:mm", 0, 0, 0},           // no separator: 0
        {"yyyy/MM/dd h:mm", 0, 2, 1},
    };
    for (const Read& r : reads) {
        m_store.spy.tables["Locales"]["TimeFormat"] = r.format;
        std::vector<uint8_t> bytes = general();
        EXPECT_EQ(bytes[15], r.order) << r.format;
        EXPECT_EQ(bytes[16], r.separator) << r.format;
        EXPECT_EQ(bytes[17], r.clock) << r.format;
    }

    struct Write {
        uint8_t order, separator, clock, dst;
        const char* format;  // null: the stored one stays
    } writes[] = {
        {0, 2, 0, 1, "yyyy/MM/dd HH:mm:ss"}, {1, 1, 1, 0, "MM-dd-yyyy hh:mm:ss"}, {2, 0, 7, 1, "dd.MM.yyyy hh:mm:ss"},
        {3, 0, 0, 0, nullptr},  // an order outside the table
        {0, 3, 1, 1, nullptr},  // a separator outside the table
    };
    for (const Write& w : writes) {
        m_store.spy.tables["Locales"]["TimeFormat"] = "stored";
        Record r(22);
        r.u8(10, 0).u8(11, 0).u8(15, w.order).u8(16, w.separator).u8(17, w.clock).u8(18, w.dst);
        EXPECT_EQ(converter().setRecord(kGeneralRecord, r.data(), r.size()), 0);
        Json::Value locales = m_store.spy.lastChange("Locales");
        EXPECT_EQ(locales["TimeFormat"].asString(), w.format ? w.format : "stored") << int(w.order) << int(w.separator);
        // The rest of the record is still written.
        EXPECT_EQ(locales["DSTEnable"].asBool(), w.dst != 0);
    }
}

TEST_F(GeneralRecordTest, ChangeWritesEachTableInOrder)
{
    Record r(22, 0xAA);  // reserved bytes are not read
    r.u16(8, 7).u8(10, 2).u8(11, 37).u8(12, 1).u8(13, 200).u8(14, 5).u8(15, 0).u8(16, 1).u8(17, 0).u8(18, 0);
    EXPECT_EQ(converter().setRecord(kGeneralRecord, r.data(), r.size()), 0);
    EXPECT_EQ(m_store.spy.changedTables(), (std::vector<std::string>{"General", "Locales", "VideoStandard", "Language",
                                                                    "StorageGroup", "MediaGlobal", "GUISet"}));
    EXPECT_TRUE(same(m_store.spy.lastChange("General"), parseJson(R"({"LocalNo": 7, "MachineName": "kept"})")));
    EXPECT_EQ(m_store.spy.lastChange("Locales")["TimeFormat"].asString(), "yyyy-MM-dd HH:mm:ss");
    EXPECT_FALSE(m_store.spy.lastChange("Locales")["DSTEnable"].asBool());
    EXPECT_TRUE(same(m_store.spy.lastChange("VideoStandard"), Json::Value("SECAM")));
    EXPECT_TRUE(same(m_store.spy.lastChange("Language"), Json::Value("Bosnian")));
    EXPECT_TRUE(same(m_store.spy.lastChange("StorageGroup"),
                     parseJson(R"([{"Name": "a", "OverWrite": true}, {"OverWrite": true}, {"OverWrite": true},
                              {"OverWrite": true}])")));
    EXPECT_TRUE(same(m_store.spy.lastChange("MediaGlobal"), parseJson(R"({"PacketLength": 200})")));
    EXPECT_TRUE(same(m_store.spy.lastChange("GUISet"), parseJson(R"([{"AutoLogout": 5}, {"AutoLogout": 20}])")));
    for (const auto& change : m_store.spy.changes) {
        EXPECT_EQ(change.callerWord, 0);
        EXPECT_EQ(change.option, 0x100);
    }

    // An unknown standard ends the change after the tables before it; a
    // store without "GUISet" skips it.
    m_store.spy.changes.clear();
    r.u8(10, 3);
    EXPECT_EQ(converter().setRecord(kGeneralRecord, r.data(), r.size()), 1);
    EXPECT_EQ(m_store.spy.changedTables(), (std::vector<std::string>{"General", "Locales"}));
    m_store.spy.changes.clear();
    r.u8(10, 0).u8(11, 38);
    EXPECT_EQ(converter().setRecord(kGeneralRecord, r.data(), r.size()), 1);
    EXPECT_EQ(m_store.spy.changedTables(), (std::vector<std::string>{"General", "Locales", "VideoStandard"}));
    m_store.spy.changes.clear();
    r.u8(11, 0);
    m_store.spy.refused.insert("GUISet");
    EXPECT_EQ(converter().setRecord(kGeneralRecord, r.data(), r.size()), 0);
    EXPECT_EQ(m_store.spy.changedTables().back(), "MediaGlobal");
}

TEST_F(GeneralRecordTest, DaylightSavingText)
{
    const std::string year = std::to_string(Infra::CTime::getCurrentTime().year);
    std::string text;
    ASSERT_EQ(getDSTConfig(text), 0);
    // The stored enable and the current year for both years.
    EXPECT_EQ(text, "1&&" + year + ",3,5,0,2,0::" + year + ",10,-1,0,3,0");
    m_store.spy.tables["Locales"]["DSTEnable"] = false;
    ASSERT_EQ(getDSTConfig(text), 0);
    EXPECT_EQ(text.substr(0, 3), "0&&");
    // Written back as read, daylight saving stays off.
    ASSERT_EQ(setDSTConfig(text), 0);
    EXPECT_FALSE(m_store.spy.lastChange("Locales")["DSTEnable"].asBool());

    struct Case {
        const char* text;
        const char* start;
        const char* end;
        bool enable;
    } cases[] = {
        {"1&&2020,3,5,0,2,30::2021,10,5,0,3,45", R"({"Year":2020,"Month":3,"Week":5,"Day":0,"Hour":2,"Minute":30})",
         R"({"Year":2021,"Month":10,"Week":5,"Day":0,"Hour":3,"Minute":45})", true},
        // Only 1 switches it on; a minute the text does not supply is 0.
        {"2&&2020,3,5,0,2,30::2021,10,5,0,3", R"({"Year":2020,"Month":3,"Week":5,"Day":0,"Hour":2,"Minute":30})",
         R"({"Year":2021,"Month":10,"Week":5,"Day":0,"Hour":3,"Minute":0})", false},
        // Read as sscanf reads: the numbers after a mismatch are 0.
        {"1&&2020;3,5,0,2,30::2021,10,5,0,3,45", R"({"Year":2020,"Month":0,"Week":0,"Day":0,"Hour":0,"Minute":0})",
         R"({"Year":0,"Month":0,"Week":0,"Day":0,"Hour":0,"Minute":0})", true},
        {"01&&2020,-3,+5, 0,2,30::2021,10,5,0,3,45", R"({"Year":2020,"Month":-3,"Week":5,"Day":0,"Hour":2,"Minute":30})",
         R"({"Year":2021,"Month":10,"Week":5,"Day":0,"Hour":3,"Minute":45})", true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(setDSTConfig(c.text), 0) << c.text;
        Json::Value locales = m_store.spy.lastChange("Locales");
        EXPECT_TRUE(same(locales["DSTStart"], parseJson(c.start))) << c.text << " " << Utils::jsonWriteCompact(locales["DSTStart"]);
        EXPECT_TRUE(same(locales["DSTEnd"], parseJson(c.end))) << c.text << " " << Utils::jsonWriteCompact(locales["DSTEnd"]);
        EXPECT_EQ(locales["DSTEnable"].asBool(), c.enable) << c.text;
        EXPECT_EQ(locales["TimeFormat"].asString(), "dd/MM/yyyy hh:mm:ss");
    }
    // The change form of the type takes an empty extension as an empty
    // text: all numbers 0, switched off.
    bool known = false;
    const CommandRow* row = findConfigType(0, 1, known);
    ASSERT_NE(row, nullptr);
    ConfigTest::HandlerRun empty;
    EXPECT_EQ(runChangeForm(*row, empty.request), 0);
    EXPECT_FALSE(m_store.spy.lastChange("Locales")["DSTEnable"].asBool());
    EXPECT_EQ(m_store.spy.lastChange("Locales")["DSTEnd"]["Month"].asInt(), 0);

    m_store.spy.refused.insert("Locales");
    EXPECT_EQ(getDSTConfig(text), 1);
}

TEST_F(GeneralRecordTest, SerialPort)
{
    Record r(16, 0xEE);
    ASSERT_EQ(converter().getRecord(kCommRecord, r.data(), r.size()), 0);
    Record want(16, 0xEE);
    want.u8(8, 22).u8(9, 8).u8(10, 1).u8(11, 2).u32(12, 9600);
    EXPECT_EQ(hexOf(r.data(), 16), hexOf(want.data(), 16));

    // A stop-bit text outside "1", "1.5", "2" leaves its byte.
    for (Json::Value stop : {Json::Value("1.0"), Json::Value(2), Json::Value()}) {
        m_store.spy.tables["Comm"][0]["Attribute"][3] = stop;
        Record s(16, 0xEE);
        ASSERT_EQ(converter().getRecord(kCommRecord, s.data(), s.size()), 0);
        EXPECT_EQ(s.bytes[10], 0xEE) << Utils::jsonWriteCompact(stop);
    }
    m_store.spy.tables["Comm"][0]["ProtocolName"] = "Morse";
    EXPECT_EQ(converter().getRecord(kCommRecord, r.data(), r.size()), 1);

    // Codes to names; the baud rate as a signed number; a stop-bit code
    // outside the three leaves the stored text.
    Record c(16);
    c.u8(8, 13).u8(9, 7).u8(10, 3).u8(11, 4).u32(12, 0xFFFFFFFF);
    ASSERT_EQ(converter().setRecord(kCommRecord, c.data(), c.size()), 0);
    EXPECT_TRUE(same(m_store.spy.lastChange("Comm"),
                     parseJson(R"([{"ProtocolName": "XUEYUAN", "Attribute": [-1, 7, "Space", null]}])")));
    c.u8(10, 2);
    ASSERT_EQ(converter().setRecord(kCommRecord, c.data(), c.size()), 0);
    EXPECT_EQ(m_store.spy.lastChange("Comm")[0]["Attribute"][3].asString(), "2");
    // Unknown protocol or parity codes change nothing.
    m_store.spy.changes.clear();
    for (auto [at, code] : {std::pair{8, 23}, {11, 5}}) {
        Record bad = c;
        bad.u8(at, uint8_t(code));
        EXPECT_EQ(converter().setRecord(kCommRecord, bad.data(), bad.size()), 1);
    }
    EXPECT_TRUE(m_store.spy.changes.empty());
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
