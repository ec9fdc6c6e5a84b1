// The colour records of type 126 against the spy store: 16 records
// whatever the channel count, the sections' checks, gains with their
// automatic bit, and the change of 16 records.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/ColourRecords.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_ColourRecordsTest {

using ConfigTest::hexOf;
using ConfigTest::parseJson;
using ConfigTest::Record;
using ConfigTest::same;

const char* const kSections = R"([
    {"Brightness": 50, "Contrast": 60, "Saturation": 70, "Hue": 300, "TimeSection": "1 06:30:00-18:00:00"},
    {"Brightness": true, "Contrast": 1, "Saturation": 2, "Hue": 3, "TimeSection": "2 18:00:00-06:30:00"}
])";

const char* const kOptions = R"({"Snapshot": {"Gain": 200, "GainAuto": false, "Other": 1},
                                  "NightOptions": {"Gain": 200, "GainAuto": true}})";

// Channel record of kSections and kOptions.
Record sectionsRecord()
{
    Record r(40);
    r.u8(8, 6).u8(9, 30).u8(10, 0).u8(11, 18).u8(12, 0).u8(13, 0).u8(14, 2);
    r.u8(16, 50).u8(17, 60).u8(18, 70).u8(19, 300 & 0xFF).u8(20, 72);  // gain 200 without its top bit
    r.u8(24, 18).u8(25, 0).u8(26, 0).u8(27, 6).u8(28, 30).u8(29, 0).u8(30, 0);  // first number 2: no flag
    r.u8(32, 1).u8(33, 1).u8(34, 2).u8(35, 3).u8(36, 200);
    return r;
}

class ColourRecordTest : public ::testing::Test {
protected:
    void channels(int n, int entries)
    {
        CDVRIPMagicBox::instance()->setCountsForTest(0, n);
        Json::Value& colours = m_store.spy.tables["VideoColor"] = Json::Value(Json::arrayValue);
        Json::Value& options = m_store.spy.tables["VideoInOptions"] = Json::Value(Json::arrayValue);
        for (int c = 0; c < entries; ++c) {
            colours.append(parseJson(kSections));
            options.append(parseJson(kOptions));
        }
    }
    std::vector<uint8_t> query() { return ConfigTest::queryRecords(&queryColorConfig); }
    int change(const std::vector<uint8_t>& ext) { return ConfigTest::changeResult(&changeColorConfig, ext); }
    ConfigTest::CSpyStore m_store;
};

TEST_F(ColourRecordTest, QueryAnswersSixteenRecords)
{
    // 4 channels, 8 entries: records 4..15 stay zero.
    channels(4, 8);
    std::vector<uint8_t> records = query();
    ASSERT_EQ(records.size(), 640u);
    for (int c = 0; c < 16; ++c) {
        Record want = c < 4 ? sectionsRecord() : Record(40);
        EXPECT_EQ(hexOf(records.data() + 40 * c, 40), hexOf(want.data(), 40)) << "record " << c;
    }

    // Sections that are not there or not well-formed fail their channel;
    // a text that does not parse is a zero period.
    struct Case {
        const char* what;
        const char* entry;
        std::string want;  // hex of bytes 8..39, empty: the record stays zero
    } cases[] = {
        {"one section", R"([{"Brightness": 1, "Contrast": 1, "Saturation": 1, "Hue": 1, "TimeSection": "x"}])", ""},
        {"not an array", R"({})", ""},
        {"a real level", R"([{"Brightness": 1.0, "Contrast": 1, "Saturation": 1, "Hue": 1, "TimeSection": "x"}, {}])",
         ""},
        {"second section broken",
         R"([{"Brightness": 1, "Contrast": 2, "Saturation": 3, "Hue": 4, "TimeSection": "0 1:2:3-4:5:6"},
             {"Brightness": 1, "Contrast": 1, "Saturation": 1, "Hue": 1}])",
         "0102030405060000010203040000000000000000000000000000000000000000"},
        {"text that does not parse",
         R"([{"Brightness": 1, "Contrast": 2, "Saturation": 3, "Hue": 4, "TimeSection": "1 6:30"},
             {"Brightness": 1, "Contrast": 1, "Saturation": 1, "Hue": 1, "TimeSection": "bad"}])",
         "00000000000000000102030448000000000000000000000001010101c8000000"},
    };
    for (const Case& c : cases) {
        m_store.spy.tables["VideoColor"][1] = parseJson(c.entry);
        records = query();
        ASSERT_EQ(records.size(), 640u);
        std::string got = hexOf(records.data() + 40 + 8, 32);
        EXPECT_EQ(got, c.want.empty() ? std::string(64, '0') : c.want) << c.what;
    }

    // Fewer entries than channels: every channel is refused.
    channels(4, 3);
    EXPECT_EQ(query(), std::vector<uint8_t>(640, 0));
    m_store.spy.refused.insert("VideoInOptions");
    EXPECT_TRUE(query().empty());
}

TEST_F(ColourRecordTest, ChangeOfSixteenRecords)
{
    // 20 channels: the first 16 convert, the others stay.
    channels(20, 20);
    std::vector<uint8_t> ext;
    for (int c = 0; c < 16; ++c) {
        Record r = sectionsRecord();
        r.u8(16, uint8_t(c)).u8(20, 0xC8).u8(36, 0x05).u8(14, 0xFF);
        ext.insert(ext.end(), r.bytes.begin(), r.bytes.end());
    }
    ASSERT_EQ(change(ext), 0);
    EXPECT_EQ(m_store.spy.changedTables(), (std::vector<std::string>{"VideoColor", "VideoInOptions"}));
    Json::Value colours = m_store.spy.lastChange("VideoColor");
    Json::Value options = m_store.spy.lastChange("VideoInOptions");
    for (int c = 0; c < 20; ++c) {
        if (c < 16) {
            EXPECT_TRUE(same(colours[c], parseJson((R"([
                {"Brightness": )" + std::to_string(c) + R"(, "Contrast": 60, "Saturation": 70, "Hue": 44,
                 "TimeSection": "1 06:30:00-18:00:00"},
                {"Brightness": 1, "Contrast": 1, "Saturation": 2, "Hue": 3, "TimeSection": "0 18:00:00-06:30:00"}
            ])").c_str())))
                << c << ": " << Utils::jsonWriteCompact(colours[c]);
            EXPECT_TRUE(same(options[c], parseJson(R"({"Snapshot": {"Gain": 72, "GainAuto": true, "Other": 1},
                                                  "NightOptions": {"Gain": 5, "GainAuto": false}})")))
                << c << ": " << Utils::jsonWriteCompact(options[c]);
        } else {
            EXPECT_TRUE(same(colours[c], parseJson(kSections))) << c;
            EXPECT_TRUE(same(options[c], parseJson(kOptions))) << c;
        }
    }

    // One channel takes the first record.
    m_store.spy.changes.clear();
    Record one = sectionsRecord();
    one.u8(16, 99);
    ASSERT_EQ(CDVRIPConfigManager::instance()->setRecord(kColourRecord, one.data(), 40, 3), 0);
    EXPECT_EQ(m_store.spy.lastChange("VideoColor")[3][0]["Brightness"].asInt(), 99);
    EXPECT_EQ(m_store.spy.lastChange("VideoColor")[0][0]["Brightness"].asInt(), 50);

    // Sizes other than 640 bytes are refused; a store that refuses
    // "VideoInOptions" fails after "VideoColor" was written.
    m_store.spy.changes.clear();
    EXPECT_EQ(change(std::vector<uint8_t>(639)), 4);
    EXPECT_EQ(change(std::vector<uint8_t>(641)), 4);
    EXPECT_TRUE(m_store.spy.changes.empty());
    m_store.spy.refused.insert("VideoInOptions");
    EXPECT_EQ(change(ext), 1);
    EXPECT_EQ(m_store.spy.changedTables(), (std::vector<std::string>{"VideoColor"}));
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
