// The alarm-input names and polarities (texts) and the alarm centre's
// report schedule (8 bytes) against the spy store.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/config/AlarmCenterRecords.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_AlarmCenterRecordsTest {

using ConfigTest::converter;
using ConfigTest::parseJson;
using ConfigTest::Record;
using ConfigTest::same;

class AlarmCentreRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_store.spy.tables = parseJson(R"({
            "Alarm": [{"Name": "Door", "Pole": 1}, {"Pole": "1"}, {"Name": "Hall", "Pole": -3}, {"Name": 5}],
            "AlarmServer": {"Enable": true, "ReportWeekDay": -1, "ReportTime": "7:30:00"}
        })");
    }
    Json::Value changedAlarms(const TextSpec& spec, const std::string& text)
    {
        EXPECT_EQ(converter().setText(spec, text), 0) << text;
        return m_store.spy.lastChange("Alarm");
    }

    ConfigTest::CSpyStore m_store;
};

TEST_F(AlarmCentreRecordTest, NamesAndPolarities)
{
    // Entries without a text "Name" (or an integer "Pole") leave no field.
    std::string text;
    EXPECT_EQ(converter().getText(kAlarmNameText, text), 0);
    EXPECT_EQ(text, "Door&&Hall");
    EXPECT_EQ(converter().getText(kAlarmPoleText, text), 0);
    EXPECT_EQ(text, "1&-3");

    struct Case {
        const TextSpec* spec;
        const char* text;
        const char* members;  // the entries' member after the change
    } cases[] = {
        {&kAlarmNameText, "A&&B", R"(["A", "B", "Hall", 5])"},
        {&kAlarmNameText, "A\t&&\r\nB&&C&&D&&E", R"(["A", "B", "C", "D"])"},
        {&kAlarmNameText, "A&&", R"(["A", "", "Hall", 5])"},
        {&kAlarmNameText, "", R"(["Door", null, "Hall", 5])"},
        {&kAlarmPoleText, " -7&x&+2 ", R"([-7, 0, 2, null])"},
    };
    for (const Case& c : cases) {
        const char* member = c.spec == &kAlarmNameText ? "Name" : "Pole";
        Json::Value alarms = changedAlarms(*c.spec, c.text);
        Json::Value got(Json::arrayValue);
        for (const Json::Value& entry : alarms)
            got.append(entry.isMember(member) ? entry[member] : Json::Value());
        EXPECT_TRUE(same(got, parseJson(c.members))) << c.text << ": " << Utils::jsonWriteCompact(got);
    }

    // An "Alarm" that is no array is refused both ways.
    m_store.spy.tables["Alarm"] = parseJson(R"({"Name": "x"})");
    m_store.spy.changes.clear();
    EXPECT_EQ(converter().getText(kAlarmNameText, text), 1);
    EXPECT_EQ(converter().setText(kAlarmPoleText, "1"), 1);
    EXPECT_TRUE(m_store.spy.changes.empty());
}

TEST_F(AlarmCentreRecordTest, ReportSchedule)
{
    // "ReportWeekDay" -1 is day code 0; "7:30:00" is hour 7.
    Record record(8, 0xAA);
    ASSERT_EQ(converter().getRecord(kAlarmCenterRecord, record.data(), 8), 0);
    EXPECT_EQ(record.bytes, Record(8).u32(0, 0).u32(4, 7).bytes);
    // A day the table lacks and a time that is no text leave their words.
    m_store.spy.tables["AlarmServer"] = parseJson(R"({"ReportWeekDay": 9, "ReportTime": 5})");
    Record untouched(8, 0xAA);
    ASSERT_EQ(converter().getRecord(kAlarmCenterRecord, untouched.data(), 8), 0);
    EXPECT_EQ(untouched.bytes, std::vector<uint8_t>(8, 0xAA));

    struct Case {
        int32_t day;
        int32_t hour;
        int result;
        const char* weekDay;  // null: nothing written
        const char* time;
    } cases[] = {
        {1, 23, 0, "7", "\"23:00:00\""},
        {2, 5, 0, "0", "\"5:00:00\""},
        {0, 0, 0, "-1", "\"0:00:00\""},
        {8, 12, 0, "6", "\"12:00:00\""},
        {9, 1, 1, nullptr, nullptr},
        {-1, 1, 1, nullptr, nullptr},
        {3, 24, 1, nullptr, nullptr},
        {3, -1, 1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        m_store.spy.changes.clear();
        Record r(8);
        r.u32(0, static_cast<uint32_t>(c.day)).u32(4, static_cast<uint32_t>(c.hour));
        EXPECT_EQ(converter().setRecord(kAlarmCenterRecord, r.data(), 8), c.result) << c.day << " " << c.hour;
        if (c.weekDay == nullptr) {
            EXPECT_TRUE(m_store.spy.changes.empty());
            continue;
        }
        Json::Value server = m_store.spy.lastChange("AlarmServer");
        EXPECT_TRUE(same(server["ReportWeekDay"], parseJson(c.weekDay))) << c.day;
        EXPECT_TRUE(same(server["ReportTime"], parseJson(c.time))) << c.hour;
    }
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
