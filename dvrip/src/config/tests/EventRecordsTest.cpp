// The event-handler block and the event records of type 124 against the spy
// store, with an alarm component and video-detection capabilities of the
// test's own: records compared with hand-packed ones (record_fixtures.py),
// the JSON each change hands to the store, the handler's sizes.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IDevVideoDetect.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "app/local/IAlarm.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/EventConfigHandlers.h"
#include "dvrip/src/config/EventRecords.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/FakeAlarm.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_EventRecordsTest {

using ConfigTest::bytesOf;
using ConfigTest::hexOf;
using ConfigTest::parseJson;
using ConfigTest::recordFixture;
using ConfigTest::same;

class CMotionGrid : public DVRIPTest::TFake<Media::IDevVideoDetect> {
public:
    bool getCaps(Json::Value& caps) override
    {
        caps = parseJson(R"({"SupportMotion": true, "MotionColumns": 22, "MotionRows": 40})");
        return true;
    }
};

typedef DVRIPTest::TFakeArgsFactory<Media::IDevVideoDetect, int> MotionGridFactory;

const char* const kQueryHandler = R"({
    "RecordChannels": [0, 2, 2, 33, -1], "Record": 99, "RecordLatch": 10,
    "MonitorTour": [{"Enable": true, "Channels": [1, 3]}, {"Enable": false, "Channels": [31]}],
    "SnapshotChannels": "text", "AlarmOutChannels": [4], "AlarmOutLatch": 30, "ExAlarmOutChannels": [0, 1],
    "PtzLink": [["Preset", 5], ["preset", 6], ["Pattern", 7], [], ["None", 9], ["Tour", -1]],
    "RecordEnable": true, "SnapshotEnable": 1, "AlarmOutEnable": false, "PtzLinkEnable": true,
    "TipEnable": "x", "MailEnable": false, "MessageEnable": true, "BeepEnable": 3, "VoiceEnable": false,
    "FTPEnable": true, "LogEnable": true, "Dejitter": 5, "MessageToNetEnable": 2, "MMSEnable": true,
    "SnapshotTimes": 300, "SnapshotPeriod": 7})";

// What handler_change does to this: mask members only where the arrays are
// missing, the alarm outputs' switch twice, PTZ entry 1 (type 9) and
// "LogEnable", "TimeSection" and "Delay" kept.
const char* const kChangeBase = R"({
    "Record": 1, "AlarmOutChannels": [9], "ExAlarmOut": 3, "MonitorTour": [{"Channels": [0]}],
    "LogEnable": false, "PtzLink": [["None", 0], ["Preset", 1], ["Tour", 2, 0, 0, 4]], "BeepEnable": 3,
    "TimeSection": [["kept"]], "Delay": 5})";

std::string changedHandler()
{
    std::string links = R"(["Tour", 3], ["Preset", 1], ["None", 4, 0, 0, 4])";
    for (int i = 3; i < 16; ++i)
        links += R"(, ["None", 0])";
    return R"({"Record": 5, "AlarmOutChannels": [1], "ExAlarmOut": 6, "Snapshot": 0, "Matrix": 8,
        "MonitorTour": [{"Channels": [0], "Enable": false}, {"Enable": false}],
        "RecordEnable": false, "RecordLatch": -2, "AlarmOutEnable": true, "ExAlarmOutEnable": true,
        "AlarmOutLatch": 0, "PtzLinkEnable": false, "PtzLink": [)" +
           links + R"(],
        "SnapshotEnable": false, "TipEnable": false, "MailEnable": false, "MessageEnable": false,
        "BeepEnable": true, "VoiceEnable": true, "FTPEnable": false, "LogEnable": false,
        "Dejitter": -2147483648, "MessageToNetEnable": 0, "MMSEnable": true, "SnapshotTimes": 255,
        "SnapshotPeriod": 1, "TimeSection": [["kept"]], "Delay": 5})";
}

TEST(EventHandlerBlock, BothWays)
{
    uint8_t block[kEventHandlerSize];
    std::memset(block, 0xAA, sizeof block);
    EXPECT_EQ(getEventHandler(block, parseJson(kQueryHandler)), 0);
    EXPECT_EQ(hexOf(block, sizeof block), recordFixture("handler_query"));

    std::vector<uint8_t> change = bytesOf(recordFixture("handler_change"));
    Json::Value handler = parseJson(kChangeBase);
    ASSERT_EQ(setEventHandler(change.data(), handler), 0);
    EXPECT_TRUE(same(handler, parseJson(changedHandler().c_str()))) << Utils::jsonWriteCompact(handler);
    // The mask members are never read back; the arrays are.
    ASSERT_EQ(getEventHandler(block, handler), 0);
    EXPECT_EQ(readLE32(block), 0u);
    EXPECT_EQ(readLE32(block + 16), 2u);

    // A member of another kind on the way refuses the change whole.
    Json::Value odd = parseJson(R"({"MonitorTour": "tour", "RecordEnable": true})");
    Json::Value kept = odd;
    EXPECT_EQ(setEventHandler(change.data(), odd), 1);
    EXPECT_TRUE(same(odd, kept));
}

class EventRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDVRIPMagicBox::instance()->setCountsForTest(0, 2);
        m_store.spy.tables = parseJson((R"({
            "Alarm": [{"Enable": false, "SensorType": "NC"},
                      {"Enable": true, "SensorType": "NO", "EventHandler": {"RecordChannels": [1],
                       "RecordEnable": true, "PtzLink": [["Preset", 2]]}},
                      {"Enable": true, "SensorType": "NO"}],
            "MotionDetect": [{"Enable": true},
                             {"Enable": 1, "Level": 3, "Region": [)" +
                                        regionRows() + R"(],
                              "EventHandler": {"SnapshotTimes": 300, "Dejitter": -1}}],
            "LossDetect": [{"Enable": true}, {"Enable": false}],
            "NetAlarm": [{}, {"Enable": true, "SensorType": "no", "EventHandler": {"RecordEnable": true}}],
            "AlarmDecoder": [{"Address": 7, "Enable": true, "OutSlots": [1, 2, 3],
                              "InSlots": [{"Enable": true, "SensorType": "no", "EventHandler": {"RecordEnable": true}},
                                          {"Enable": false, "SensorType": "NC",
                                           "EventHandler": {"TipEnable": true}}]}],
            "ExAlarm": [{"Address": "10.0.0.1", "SensorType": "NC", "Name": ")" +
                                        std::string(70, 'N') + R"(", "Enable": true,
                         "EventHandler": {"Delay": 15, "MailEnable": true}}],
            "StorageNotExist": {"Enable": 2}, "StorageFailure": {"Enable": 2}, "NetAbort": {"Enable": true},
            "StorageLowSpace": {"Enable": 2, "LowerLimit": 10, "EventHandler": {"VoiceEnable": true}},
            "IPConflict": {"Enable": false}
        })")
                                           .c_str());
    }
    static std::string regionRows()
    {
        std::string rows;
        for (int i = 1; i <= 40; ++i)
            rows += (i > 1 ? ", " : "") + std::to_string(i);
        return rows;
    }
    std::vector<uint8_t> query(uint8_t kind, int* result = nullptr)
    {
        ConfigTest::HandlerRun run;
        run.head[24] = kind;
        int rc = queryEventConfig(run.request);
        if (result != nullptr)
            *result = rc;
        EXPECT_EQ(run.reply[24], kind);
        if (run.replies.length() < kDvripHeaderSize)
            return {};
        return std::vector<uint8_t>(run.replies.data() + kDvripHeaderSize,
                                    run.replies.data() + run.replies.length());
    }
    int change(uint8_t kind, std::vector<uint8_t> ext)
    {
        ConfigTest::HandlerRun run(std::move(ext));
        run.head[24] = kind;
        return changeEventConfig(run.request);
    }
    static std::string hexAt(const std::vector<uint8_t>& bytes, size_t at, size_t n)
    {
        return at + n <= bytes.size() ? hexOf(bytes.data() + at, n) : "short";
    }

    ConfigTest::CSpyStore m_store;
    DVRIPTest::CFakeAlarm m_alarm{2};
    CMotionGrid m_grid;
};

TEST_F(EventRecordTest, QueriesOfEveryKind)
{
    DVRIPTest::TFakeFactory<Comm::IAlarm> alarmFactory(&m_alarm);
    MotionGridFactory gridFactory(&m_grid);

    // Per-channel and per-input kinds answer 16 records on a device of two
    // channels and two alarm inputs: entries past them stay zero.
    std::vector<uint8_t> alarms = query(1);
    ASSERT_EQ(alarms.size(), 16u * 256);
    EXPECT_EQ(hexAt(alarms, 256, 256), recordFixture("alarm1"));
    EXPECT_EQ(hexAt(alarms, 512, 256), std::string(512, '0')) << "input 2 is past the alarm inputs";
    // An unknown sensor type ends the entry's conversion: its enable word
    // and its input number only.
    std::vector<uint8_t> netAlarms = query(2);
    ASSERT_EQ(netAlarms.size(), 16u * 256);
    EXPECT_EQ(hexAt(netAlarms, 256, 256),
              hexOf(ConfigTest::Record(256).u32(0, 1).u32(204, 1).data(), 256));
    std::vector<uint8_t> motion = query(4);
    ASSERT_EQ(motion.size(), 6144u);
    EXPECT_EQ(hexAt(motion, 384, 384), recordFixture("motion1"));
    EXPECT_EQ(hexAt(motion, 768, 384), std::string(768, '0'));
    for (const auto& [channel] : gridFactory.calls())
        EXPECT_EQ(channel, 0);
    std::vector<uint8_t> loss = query(6);
    ASSERT_EQ(loss.size(), 16u * 252);
    EXPECT_EQ(readLE32(loss.data() + 252 + 200), 1u) << "index word of channel 1";

    EXPECT_EQ(hexAt(query(3), 0, 2088), recordFixture("decoder"));
    std::vector<uint8_t> alarmIns = query(12);
    ASSERT_EQ(alarmIns.size(), 2u * 532);
    EXPECT_EQ(hexAt(alarmIns, 0, 532), recordFixture("alarm_in0"));
    EXPECT_EQ(hexAt(alarmIns, 532, 532), std::string(1064, '0')) << "\"ExAlarm\" has one entry";
    EXPECT_EQ(hexAt(query(9), 0, 256), recordFixture("low_space"));
    // "Enable" 2 reads as a boolean for a missing storage, as a number for
    // the others.
    struct Single {
        uint8_t kind;
        size_t size;
        uint32_t enable;
    } singles[] = {{7, 252, 1}, {8, 252, 2}, {10, 252, 1}, {17, 252, 0}};
    for (const Single& s : singles) {
        std::vector<uint8_t> record = query(s.kind);
        ASSERT_EQ(record.size(), s.size) << int(s.kind);
        EXPECT_EQ(readLE32(record.data()), s.enable) << int(s.kind);
    }

    // Kinds without records, and a table the store refuses, answer nothing.
    int result = 0;
    for (uint8_t kind : {0, 11, 13, 18, 255})
        EXPECT_TRUE(query(kind).empty()) << int(kind);
    m_store.spy.refused.insert("MotionDetect");
    EXPECT_TRUE(query(4, &result).empty());
    EXPECT_EQ(result, 64);
    m_store.spy.refused.insert("ExAlarm");
    EXPECT_TRUE(query(12).empty());
    m_alarm.inputs = 0;
    EXPECT_TRUE(query(12).empty());
}

TEST_F(EventRecordTest, WithoutComponentsNoInputsAndNoRegionRows)
{
    std::vector<uint8_t> alarms = query(1);
    EXPECT_EQ(alarms, std::vector<uint8_t>(4096, 0));
    EXPECT_TRUE(query(12).empty());
    std::vector<uint8_t> motion = query(4);
    ASSERT_EQ(motion.size(), 6144u);
    EXPECT_EQ(hexAt(motion, 384 + 8, 128), std::string(256, '0'));

    // A change of channel 1 leaves the rows; one of the alarm-in kind fails
    // for want of the component.
    std::vector<uint8_t> records = bytesOf(recordFixture("motion1"));
    records.insert(records.begin(), 384, 0);
    EXPECT_EQ(change(4, records), 0);
    Json::Value changed = m_store.spy.lastChange("MotionDetect");
    EXPECT_TRUE(same(changed[1]["Region"], m_store.spy.tables["MotionDetect"][1]["Region"]));
    EXPECT_EQ(changed[1]["EventHandler"]["SnapshotTimes"].asInt(), 44);
    EXPECT_EQ(change(12, std::vector<uint8_t>(532)), -1);
    // No alarm inputs: kinds 1 and 2 take any extension and write the table
    // back unchanged.
    m_store.spy.changes.clear();
    EXPECT_EQ(change(1, {}), 0);
    EXPECT_EQ(change(2, std::vector<uint8_t>(3)), 0);
    EXPECT_TRUE(same(m_store.spy.lastChange("Alarm"), m_store.spy.tables["Alarm"]));
    EXPECT_EQ(m_store.spy.changedTables(), (std::vector<std::string>{"Alarm", "NetAlarm"}));
}

TEST_F(EventRecordTest, ChangeKeepsAnEntryWithAnUnknownSensorWhole)
{
    DVRIPTest::TFakeFactory<Comm::IAlarm> alarmFactory(&m_alarm);
    MotionGridFactory gridFactory(&m_grid);

    // Input 0 carries the sensor code 7: it stays as stored and the change
    // answers "validation failed"; input 1 converts.
    std::vector<uint8_t> records = bytesOf(recordFixture("alarm1"));
    std::vector<uint8_t> first = records;
    first[0] = 1;
    first[4] = 7;
    first[8] = 0xFF;
    records.insert(records.begin(), first.begin(), first.end());
    EXPECT_EQ(change(1, records), 0x20);
    Json::Value alarm = m_store.spy.lastChange("Alarm");
    EXPECT_TRUE(same(alarm[0], m_store.spy.tables["Alarm"][0])) << Utils::jsonWriteCompact(alarm[0]);
    EXPECT_TRUE(same(alarm[1]["EventHandler"]["RecordChannels"], parseJson("[1]")));
    EXPECT_TRUE(same(alarm[1]["EventHandler"]["PtzLink"][0], parseJson(R"(["Preset", 2])")));
    EXPECT_TRUE(same(alarm[2], m_store.spy.tables["Alarm"][2]));

    // The same for an alarm-in record; a known code converts it, with its
    // name taken to its NUL and the delay inside "EventHandler".
    std::vector<uint8_t> in = bytesOf(recordFixture("alarm_in0"));
    in[200] = 2;
    std::vector<uint8_t> both = in;
    in[200] = 1;
    in[204] = 'M';
    both.insert(both.end(), in.begin(), in.end());
    EXPECT_EQ(change(12, both), 0x20);
    Json::Value alarmIn = m_store.spy.lastChange("ExAlarm");
    ASSERT_EQ(alarmIn.size(), 2u);
    EXPECT_TRUE(same(alarmIn[0], m_store.spy.tables["ExAlarm"][0]));
    EXPECT_EQ(alarmIn[1]["Name"].asString(), "M" + std::string(62, 'N'));
    EXPECT_EQ(alarmIn[1]["SensorType"].asString(), "NO");
    EXPECT_EQ(alarmIn[1]["Address"].asString(), "10.0.0.1");
    EXPECT_EQ(alarmIn[1]["EventHandler"]["Delay"].asInt(), 15);
    EXPECT_TRUE(alarmIn[1]["EventHandler"]["MailEnable"].asBool());

    // One channel takes the first record; -1 takes as many as it is given,
    // also past the channel count; the rows follow the capabilities.
    std::vector<uint8_t> motion = bytesOf(recordFixture("motion1"));
    m_store.spy.changes.clear();
    EXPECT_EQ(setEventEntries(kMotionRecord, motion.data(), motion.size(), 1, 0, 2), 0);
    Json::Value one = m_store.spy.lastChange("MotionDetect");
    EXPECT_EQ(one[1]["Region"].size(), 40u);
    EXPECT_EQ(one[1]["Region"][31].asUInt(), 32u);
    EXPECT_EQ(one[1]["Level"].asInt(), 3);
    EXPECT_TRUE(same(one[0], m_store.spy.tables["MotionDetect"][0]));
    EXPECT_EQ(setEventEntries(kMotionRecord, motion.data(), motion.size(), 2, 0, 2), 1);
    std::vector<uint8_t> many;
    for (int i = 0; i < 5; ++i)
        many.insert(many.end(), motion.begin(), motion.end());
    EXPECT_EQ(setEventEntries(kMotionRecord, many.data(), many.size(), -1, 5, 2), 0);
    EXPECT_EQ(m_store.spy.lastChange("MotionDetect").size(), 5u);
    EXPECT_EQ(setEventEntries(kMotionRecord, many.data(), many.size() - 1, -1, 5, 2), 1);
}

TEST_F(EventRecordTest, DeviceEventsWriteTheirOwnTable)
{
    std::vector<uint8_t> low = bytesOf(recordFixture("low_space"));
    low[7] = 0x80;  // lower limit 0x8000000a
    EXPECT_EQ(change(9, low), 0);
    Json::Value changed = m_store.spy.lastChange("StorageLowSpace");
    EXPECT_EQ(changed["LowerLimit"].asInt(), -2147483638);
    EXPECT_TRUE(changed["Enable"].asBool());
    EXPECT_TRUE(changed["EventHandler"]["VoiceEnable"].asBool());

    m_store.spy.changes.clear();
    EXPECT_EQ(change(8, std::vector<uint8_t>(252)), 0);
    EXPECT_EQ(m_store.spy.changedTables(), std::vector<std::string>{"StorageFailure"});
    EXPECT_TRUE(same(m_store.spy.lastChange("StorageFailure")["Enable"], Json::Value(false)));
}

TEST_F(EventRecordTest, ChangeSizes)
{
    DVRIPTest::TFakeFactory<Comm::IAlarm> alarmFactory(&m_alarm);
    struct Case {
        uint8_t kind;
        size_t length;
        int result;
    } cases[] = {
        {4, 6528, 4},       // 17 records
        {4, 6143, 0},       // 15 whole records, the rest ignored
        {1, 511, -1},       // fewer than the two inputs' records
        {2, 511, 4},
        {1, 600, 0},
        {3, 2088, 4},       // the alarm decoder is not changed
        {7, 251, 4},
        {17, 253, 4},
        {10, 252, 0},
        {12, 1063, 4},
        {12, 1064, 0},
        {0, 252, 4},
        {11, 252, 4},
        {18, 252, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(change(c.kind, std::vector<uint8_t>(c.length)), c.result) << int(c.kind) << " " << c.length;

    // 770 bytes are two motion records: entries 0 and 1 change, no third.
    m_store.spy.tables["MotionDetect"].append(parseJson(R"({"Enable": true, "Level": 9})"));
    EXPECT_EQ(change(4, std::vector<uint8_t>(770)), 0);
    Json::Value motion = m_store.spy.lastChange("MotionDetect");
    EXPECT_FALSE(motion[1]["Enable"].asBool());
    EXPECT_TRUE(same(motion[2], parseJson(R"({"Enable": true, "Level": 9})")));
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
