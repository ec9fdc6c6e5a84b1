// The GUI, channel-title, auto-maintenance, custom-title and machine
// records against records packed by hand (record_fixtures.py), over the spy
// store.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/MaintainRecords.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "dvrip/src/config/tests/ConverterTestSupport.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_DisplayRecordsTest {

using ConfigTest::converter;
using ConfigTest::parseJson;

using ConfigTest::bytesOf;
using ConfigTest::hexOf;
using ConfigTest::recordFixture;


std::string compact(const Json::Value& v)
{
    std::string s = Utils::jsonWriteCompact(v);
    return s.substr(0, s.size() - 1);
}


// A record as a caller hands it: bytes the converter must not touch are 0xAA.
std::vector<uint8_t> callers(size_t size)
{
    return std::vector<uint8_t>(size, 0xAA);
}

std::vector<uint8_t> fixture(const std::string& name)
{
    return bytesOf(recordFixture(name));
}

class Records : public ::testing::Test {
protected:
    void SetUp() override { CDVRIPMagicBox::instance()->setCountsForTest(3, 0); }
    ConfigTest::CSpyStore m_store;
    Json::Value& tables() { return m_store.spy.tables; }
    ConfigTest::CSpyConfigManager& spy() { return m_store.spy; }
};

// --- GUI -------------------------------------------------------------------------

TEST_F(Records, GuiRecordBothWays)
{
    tables()["GUISet"] = parseJson(R"([{"WindowAlpha":300,"TimeTitleEnable":true,"ChannelTitleEnable":false,
        "ScreenSaveEnable":1,"ScreenSaveTime":10,"Other":"kept"}])");
    tables()["MonitorTour"] =
        parseJson(R"([{"Enable":true,"Interval":70000,"Mask":[1,2,4,8,16,32,64,128,256,512,1024,2048,4096,8192,16384,32768]}])");
    tables()["VideoOut"] = parseJson(R"([{"Margin":[1,2,3,250],"Color":{"Brightness":50,"Contrast":60,"Hue":9}}])");

    std::vector<uint8_t> record = callers(96);
    ASSERT_EQ(converter().getGUISetConfig(record.data(), record.size()), 0);
    EXPECT_EQ(hexOf(record.data(), record.size()), recordFixture("gui"));

    std::vector<uint8_t> sent = fixture("gui");
    ASSERT_EQ(converter().setGUISetConfig(sent.data(), sent.size()), 0);
    EXPECT_EQ(spy().changedTables(), (std::vector<std::string>{"GUISet", "MonitorTour", "VideoOut"}));
    EXPECT_EQ(compact(spy().lastChange("GUISet")),
              R"([{"ChannelTitleEnable":false,"Other":"kept","ScreenSaveEnable":true,"ScreenSaveTime":10,)"
              R"("TimeTitleEnable":true,"WindowAlpha":44}])");
    EXPECT_EQ(compact(spy().lastChange("VideoOut")), R"([{"Color":{"Brightness":50,"Contrast":60,"Hue":9},)"
                                                      R"("Margin":[1,2,3,250]}])");
    EXPECT_EQ(compact(spy().lastChange("MonitorTour")), compact(tables()["MonitorTour"]));

    // A table that cannot be read fails the record after the ones before.
    spy().changes.clear();
    spy().refused.insert("VideoOut");
    EXPECT_EQ(converter().setGUISetConfig(sent.data(), sent.size()), 1);
    EXPECT_EQ(spy().changedTables(), (std::vector<std::string>{"GUISet", "MonitorTour"}));
    EXPECT_EQ(converter().getGUISetConfig(record.data(), record.size()), 1);
}

// --- channel titles --------------------------------------------------------------

TEST_F(Records, ChannelTitles)
{
    CDVRIPMagicBox::instance()->setCountsForTest(8, 0);
    struct Case {
        const char* videoIn;
        int channel;
        int buffer;
        int result;
        const char* text;  // the buffer's bytes up to the first NUL; null: untouched
        int length;        // the length word after the call
    } cases[] = {
        {R"([{"Name":"A"},{"Name":"B"},{"Name":"C"}])", -1, 3 * 64 + 1, 0, "A&&B&&C", 7},
        {R"([{"Name":"A","RemoteName":"R"},{"Name":"B","RemoteName":5},{"RemoteName":"C"}])", -1, 64, 0, "R&&B&&C", 7},
        {R"([{"Name":"A"},{},{"Name":"C"}])", -1, 64, 0, "A&&&&C", 6},
        {R"([{"Name":"A"},7,{"Name":"C"}])", -1, 64, 0, "A&&&&C", 6},
        // Longer than the buffer: all of it, no terminating zero, length kept.
        {R"([{"Name":"A"},{"Name":"B"},{"Name":"C"}])", -1, 5, 0, "A&&B&", 5},
        {R"([{"Name":"A"},{"Name":"B"},{"Name":"C"}])", -1, 7, 0, "A&&B&&C", 7},
        {R"([{"Name":"A"},{"Name":"B"},{"Name":"C"}])", 1, 64, 0, "B", 1},
        {R"([{"Name":"A"},{"Name":"B"},{"Name":"C"}])", 3, 64, 1, "", 64},
        {"[]", 0, 64, 0, "", 0},
        {"null", -1, 64, 0, "", 0},
        {R"({"Name":"A"})", -1, 64, 1, "", 64},
        {R"([{"Name":"A"}])", -2, 64, 1, nullptr, 64},
        {R"([{"Name":"A"}])", 8, 64, 1, nullptr, 64},
    };
    for (const Case& c : cases) {
        tables()["VideoIn"] = parseJson(c.videoIn);
        std::vector<char> buffer(c.buffer + 1, 'x');
        int length = c.buffer;
        EXPECT_EQ(converter().getChannelTitleConfig(buffer.data(), c.channel, &length), c.result) << c.videoIn;
        EXPECT_EQ(std::string(buffer.data(), strnlen(buffer.data(), c.buffer)),
                  c.text ? std::string(c.text) : std::string(c.buffer, 'x'))
            << c.videoIn;
        EXPECT_EQ(length, c.length) << c.videoIn;
        EXPECT_EQ(buffer[c.buffer], 'x') << c.videoIn;
    }

    // The eight names the program writes at every start, in the buffer of
    // the title command: 64 bytes per channel and one.
    Json::Value names(Json::arrayValue);
    std::string expected;
    for (int i = 0; i < 8; ++i) {
        names[i]["Name"] = "Channel" + std::to_string(i);
        expected += (i ? "&&Channel" : "Channel") + std::to_string(i);
    }
    tables()["VideoIn"] = names;
    std::vector<char> buffer(8 * 64 + 1, 'x');
    int length = static_cast<int>(buffer.size());
    ASSERT_EQ(converter().getChannelTitleConfig(buffer.data(), -1, &length), 0);
    EXPECT_EQ(std::string(buffer.data()), expected);
    EXPECT_EQ(length, static_cast<int>(expected.size()));

    // "ChannelTitle" stands in for a "VideoIn" the store refuses.
    tables()["ChannelTitle"] = parseJson(R"([{"Name":"T"}])");
    spy().refused.insert("VideoIn");
    length = 64;
    ASSERT_EQ(converter().getChannelTitleConfig(buffer.data(), -1, &length), 0);
    EXPECT_EQ(std::string(buffer.data()), "T");
    spy().refused.insert("ChannelTitle");
    length = 64;
    EXPECT_EQ(converter().getChannelTitleConfig(buffer.data(), -1, &length), 1);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(converter().getChannelTitleConfig(nullptr, -1, &length), 1);
}

// --- auto maintenance ------------------------------------------------------------

TEST_F(Records, AutoMaintainRecordBothWays)
{
    tables()["AutoMaintain"] = parseJson(R"({"AutoRebootDay":7,"AutoRebootHour":3,"Other":1})");
    tables()["StorageGlobal"] = parseJson(R"({"FileHoldTime":30})");
    tables()["StorageGroup"] = parseJson(R"([{"FileHoldTime":15},{"FileHoldTime":7}])");
    std::vector<uint8_t> record = callers(24);
    ASSERT_EQ(converter().getAutoMaintainConfig(record.data(), record.size()), 0);
    EXPECT_EQ(hexOf(record.data(), record.size()), recordFixture("maintain"));

    std::vector<uint8_t> sent = fixture("maintain");
    ASSERT_EQ(converter().setAutoMaintainConfig(sent.data(), sent.size()), 0);
    EXPECT_EQ(spy().changedTables(), (std::vector<std::string>{"AutoMaintain", "StorageGlobal"}));
    EXPECT_EQ(compact(spy().lastChange("AutoMaintain")), R"({"AutoRebootDay":7,"AutoRebootHour":3,"Other":1})");
    EXPECT_EQ(compact(spy().lastChange("StorageGlobal")), R"({"FileHoldTime":7})");

    // The day table both ways; what it lacks reads as code 0 and writes -1.
    const char* days[] = {"-1", "7", "0", "1", "2", "3", "4", "5", "6"};
    for (int code = 0; code <= 10; ++code) {
        sent[8] = static_cast<uint8_t>(code);
        ASSERT_EQ(converter().setAutoMaintainConfig(sent.data(), sent.size()), 0);
        std::string day = compact(spy().lastChange("AutoMaintain")["AutoRebootDay"]);
        EXPECT_EQ(day, code <= 8 ? days[code] : "-1") << code;
        tables()["AutoMaintain"]["AutoRebootDay"] = parseJson(day);
        ASSERT_EQ(converter().getAutoMaintainConfig(record.data(), record.size()), 0);
        EXPECT_EQ(record[8], code <= 8 ? code : 0) << code;
    }
    // Read as a signed integer by the lenient rule: a text is 0 (Sunday).
    struct Day {
        const char* json;
        uint8_t code;
    } others[] = {{"8", 0}, {"-2", 0}, {"\"7\"", 2}, {"7.9", 1}, {"null", 2}};
    for (const Day& d : others) {
        tables()["AutoMaintain"]["AutoRebootDay"] = parseJson(d.json);
        ASSERT_EQ(converter().getAutoMaintainConfig(record.data(), record.size()), 0);
        EXPECT_EQ(record[8], d.code) << d.json;
    }

    // Hold time: the low byte, without a group to limit it.
    tables()["StorageGroup"] = parseJson("[{}]");
    tables()["StorageGlobal"]["FileHoldTime"] = 300;
    ASSERT_EQ(converter().getAutoMaintainConfig(record.data(), record.size()), 0);
    EXPECT_EQ(record[10], 44);

    // "StorageGlobal" unreadable: the query still answers, the change fails
    // after "AutoMaintain".
    spy().refused.insert("StorageGlobal");
    record[10] = 0xAA;
    EXPECT_EQ(converter().getAutoMaintainConfig(record.data(), record.size()), 0);
    EXPECT_EQ(record[10], 0xAA);
    spy().changes.clear();
    EXPECT_EQ(converter().setAutoMaintainConfig(sent.data(), sent.size()), 1);
    EXPECT_EQ(spy().changedTables(), (std::vector<std::string>{"AutoMaintain"}));
}

// --- custom titles ---------------------------------------------------------------

Json::Value tenTitles()
{
    Json::Value titles(Json::arrayValue);
    for (int i = 0; i < 10; ++i) {
        Json::Value& t = titles[i];
        for (int k = 0; k < 4; ++k) {
            t["FrontColor"][k] = i == 0 ? (k == 0 ? 255 : k == 3 ? 128 : 0) : i * (k + 1);
            t["BackColor"][k] = k + 1;
        }
        t["Rect"] = parseJson("[" + std::to_string(i) + "," + std::to_string(20 + i) + "," + std::to_string(300 + i) +
                          "," + (i == 7 ? std::string("-1") : std::to_string(400 + i)) + "]");
        t["PreviewBlend"] = i % 2 == 1;
        t["EncodeBlend"] = i % 3 == 0;
        t["Text"] = "Title " + std::to_string(i);
    }
    return titles;
}

TEST_F(Records, CustomTitlesQuery)
{
    using Config::kOsdRecordSize;
    tables()["VideoWidget"] = Json::Value(Json::arrayValue);
    tables()["VideoWidget"][0]["CustomTitle"] = tenTitles();
    tables()["VideoWidget"][1]["Other"] = 1;

    // Three channels, two entries: the second has no titles, the third no
    // entry; both keep the caller's bytes.
    std::vector<uint8_t> records = callers(3 * kOsdRecordSize);
    ASSERT_EQ(converter().getOSDConfig(records.data(), records.size(), -1), 0);
    EXPECT_EQ(hexOf(records.data(), kOsdRecordSize), recordFixture("osd"));
    EXPECT_EQ(hexOf(records.data() + 192, 4), "ff000080");  // [255, 0, 0, 128]: 2147483903
    std::vector<uint8_t> untouched = callers(kOsdRecordSize);
    for (int ch : {1, 2})
        EXPECT_EQ(hexOf(records.data() + ch * kOsdRecordSize, kOsdRecordSize), hexOf(untouched.data(), kOsdRecordSize));

    std::vector<uint8_t> one = callers(kOsdRecordSize);
    for (int ch : {1, 2}) {
        EXPECT_EQ(converter().getOSDConfig(one.data(), one.size(), ch), 0);
        EXPECT_EQ(one, untouched) << ch;
    }
    // Fewer titles than eight: the others keep the caller's bytes.
    tables()["VideoWidget"][0]["CustomTitle"].resize(2);
    ASSERT_EQ(converter().getOSDConfig(one.data(), one.size(), 0), 0);
    EXPECT_EQ(hexOf(one.data(), 192 + 2 * 96), recordFixture("osd").substr(0, 2 * (192 + 2 * 96)));
    EXPECT_EQ(one[192 + 2 * 96], 0xAA);

    for (int ch : {-2, 3})
        EXPECT_EQ(converter().getOSDConfig(one.data(), one.size(), ch), 1) << ch;
    EXPECT_EQ(converter().getOSDConfig(records.data(), 3 * kOsdRecordSize - 1, -1), 1);
    tables()["VideoWidget"] = parseJson(R"({"CustomTitle":[]})");
    EXPECT_EQ(converter().getOSDConfig(one.data(), one.size(), 0), 1);
}

TEST_F(Records, CustomTitlesChange)
{
    using Config::kOsdRecordSize;
    tables()["VideoWidget"] = Json::Value(Json::arrayValue);
    tables()["VideoWidget"][0]["CustomTitle"] = tenTitles();
    tables()["VideoWidget"][0]["CustomTitle"][0]["Extra"] = "kept";
    tables()["VideoWidget"][1]["CustomTitle"] = parseJson(R"([{"Text":"old"},{"Text":"old"}])");

    std::vector<uint8_t> sent = fixture("osd");
    ASSERT_EQ(converter().setOSDConfig(sent.data(), sent.size(), 0), 0);
    Json::Value titles = spy().lastChange("VideoWidget")[0]["CustomTitle"];
    Json::Value expected = tenTitles();
    expected[0]["Extra"] = "kept";
    EXPECT_EQ(compact(titles), compact(expected));

    // All channels: each entry gets eight titles, an entry is made when
    // missing.
    std::vector<uint8_t> all;
    for (int ch = 0; ch < 3; ++ch)
        all.insert(all.end(), sent.begin(), sent.end());
    ASSERT_EQ(converter().setOSDConfig(all.data(), all.size(), -1), 0);
    Json::Value widgets = spy().lastChange("VideoWidget");
    ASSERT_EQ(widgets.size(), 3u);
    EXPECT_EQ(widgets[0]["CustomTitle"].size(), 10u);
    for (int ch : {1, 2}) {
        Json::Value eight = tenTitles();
        eight.resize(8);
        EXPECT_EQ(compact(widgets[ch]["CustomTitle"]), compact(eight)) << ch;
    }

    // A table the record cannot go into is not written at all.
    spy().changes.clear();
    tables()["VideoWidget"][1] = 5;
    EXPECT_EQ(converter().setOSDConfig(all.data(), all.size(), -1), 1);
    EXPECT_EQ(converter().setOSDConfig(all.data(), 2 * kOsdRecordSize, -1), 1);
    EXPECT_EQ(converter().setOSDConfig(all.data(), all.size(), 3), 1);
    EXPECT_TRUE(spy().changes.empty());
}

// --- machine ---------------------------------------------------------------------

TEST_F(Records, MachineRecordBothWays)
{
    tables()["General"] = parseJson(R"({"MachineName":"Cam-1","Other":2})");
    tables()["General"]["MachineAddress"] = std::string(70, 'A');
    std::vector<uint8_t> record = callers(256);
    ASSERT_EQ(converter().getMachineConfig(record.data(), record.size()), 0);
    EXPECT_EQ(hexOf(record.data(), record.size()), recordFixture("machine"));

    std::vector<uint8_t> sent = fixture("machine");
    ASSERT_EQ(converter().setMachineConfig(sent.data(), sent.size()), 0);
    EXPECT_EQ(compact(spy().lastChange("General")),
              R"({"MachineAddress":")" + std::string(63, 'A') + R"(","MachineName":"Cam-1","Other":2})");

    // Absent members keep the caller's bytes; a name that fills its field
    // without a NUL is taken whole.
    tables()["General"] = parseJson(R"({"MachineName":"x"})");
    record = callers(256);
    ASSERT_EQ(converter().getMachineConfig(record.data(), record.size()), 0);
    EXPECT_EQ(record[64], 0xAA);
    std::fill(sent.begin(), sent.begin() + 64, 'n');
    ASSERT_EQ(converter().setMachineConfig(sent.data(), sent.size()), 0);
    EXPECT_EQ(spy().lastChange("General")["MachineName"].asString(), std::string(64, 'n'));
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
