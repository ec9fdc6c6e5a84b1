// The work sheets of type 125 against the spy store with an alarm component
// of the test's own: the section texts and the recording schedule's record
// types both ways (hand-packed records of record_fixtures.py), the bounds
// of each schedule, and the handler's sizes.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "app/local/IAlarm.h"
#include "dvrip/src/config/EventConfigHandlers.h"
#include "dvrip/src/config/WorkSheets.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/FakeAlarm.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_WorkSheetsTest {

using ConfigTest::bytesOf;
using ConfigTest::hexOf;
using ConfigTest::parseJson;
using ConfigTest::recordFixture;
using ConfigTest::same;

// Day 0 and day 6 of the fixtures' schedules.
const char* const kSchedule = R"([
    ["5 08:00:00-12:00:00", "8 01:02:03-04:05:06", "131072 00:00:00-24:00:00", "x", 7, "1 1:2"],
    [], [], [], [], [],
    ["", "", "", "", "", "65537 23:59:59-23:59:59"]])";

class WorkSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDVRIPMagicBox::instance()->setCountsForTest(0, 2);
        Json::Value schedule = parseJson(kSchedule);
        Json::Value entry;
        entry["EventHandler"]["TimeSection"] = schedule;
        entry["EventHandler"]["Kept"] = true;
        Json::Value& tables = m_store.spy.tables;
        for (const char* table : {"Alarm", "NetAlarm", "MotionDetect", "BlindDetect", "LossDetect", "ExAlarm"}) {
            tables[table].append(entry);
            tables[table].append(entry);
        }
        for (const char* table : {"StorageNotExist", "StorageFailure", "StorageLowSpace"})
            tables[table] = entry;
        for (int c = 0; c < 2; ++c) {
            tables["Record"][c]["TimeSection"] = schedule;
            tables["Record"][c]["PreRecord"] = 4;
        }
    }
    static std::vector<uint8_t> query(uint8_t kind, uint8_t byte25, int* result = nullptr)
    {
        ConfigTest::HandlerRun run;
        run.head[24] = kind;
        run.head[25] = byte25;
        int rc = queryWorkSheetConfig(run.request);
        if (result != nullptr)
            *result = rc;
        EXPECT_EQ(run.reply[24], kind);
        EXPECT_EQ(run.reply[25], byte25);
        if (run.replies.length() < kDvripHeaderSize)
            return {};
        return std::vector<uint8_t>(run.replies.data() + kDvripHeaderSize,
                                    run.replies.data() + run.replies.length());
    }
    static int change(uint8_t kind, uint8_t byte25, std::vector<uint8_t> ext)
    {
        ConfigTest::HandlerRun run(std::move(ext));
        run.head[24] = kind;
        run.head[25] = byte25;
        return changeWorkSheetConfig(run.request);
    }

    ConfigTest::CSpyStore m_store;
};

TEST_F(WorkSheetTest, SectionsAndRecordTypesBothWays)
{
    std::vector<uint8_t> recording = query(1, 2);
    ASSERT_EQ(recording.size(), kWorkSheetSize);
    EXPECT_EQ(hexOf(recording.data(), recording.size()), recordFixture("sheet_recording"));
    std::vector<uint8_t> motion = query(4, 2);
    ASSERT_EQ(motion.size(), kWorkSheetSize);
    EXPECT_EQ(hexOf(motion.data(), motion.size()), recordFixture("sheet_motion"));

    // Back: the recording masks 6 and 65536 are the texts' 5 and 131072, 8
    // was lost; every section is written, the entries' other members stay.
    std::string zero = "0 00:00:00-00:00:00";
    Json::Value want = parseJson(R"([
        ["5 08:00:00-12:00:00", "0 01:02:03-04:05:06", "131072 00:00:00-24:00:00"],
        [], [], [], [], [], []])");
    for (Json::Value& day : want) {
        while (day.size() < 6)
            day.append(zero);
    }
    want[6][5] = "65537 23:59:59-23:59:59";
    ASSERT_EQ(change(1, 2, recording), 0);
    Json::Value record = m_store.spy.lastChange("Record");
    EXPECT_TRUE(same(record[1]["TimeSection"], want)) << Utils::jsonWriteCompact(record[1]["TimeSection"]);
    EXPECT_EQ(record[1]["PreRecord"].asInt(), 4);
    EXPECT_TRUE(same(record[0], m_store.spy.tables["Record"][0]));

    want[0][0] = "5 08:00:00-12:00:00";
    want[0][1] = "8 01:02:03-04:05:06";
    ASSERT_EQ(change(4, 1, motion), 0);
    Json::Value detect = m_store.spy.lastChange("MotionDetect");
    EXPECT_TRUE(same(detect[0]["EventHandler"]["TimeSection"], want))
        << Utils::jsonWriteCompact(detect[0]["EventHandler"]["TimeSection"]);
    EXPECT_TRUE(detect[0]["EventHandler"]["Kept"].asBool());
}

TEST_F(WorkSheetTest, BoundsOfEachSchedule)
{
    // Two channels, two alarm inputs.
    DVRIPTest::CFakeAlarm alarm(2);
    auto alarmFactory = std::make_unique<DVRIPTest::TFakeFactory<Comm::IAlarm>>(&alarm);
    struct Case {
        int kind;
        int number;
        int query;       // getWorkSheet's result
        bool filled;     // the sections came from the table
        int32_t first;   // the number at offset 0 (the record starts as 0x55 bytes)
        int change;      // setWorkSheet's result for that number
    };
    const int32_t kept = 0x55555555;
    const Case cases[] = {
        {1, -2, 1, false, kept, 1},
        {1, -1, 1, false, kept, 0},
        {1, 1, 0, true, 1, 0},
        {1, 2, 1, false, kept, 0x20},
        {2, -1, 1, false, kept, 0},
        {2, 1, 0, true, 1, 0},
        {2, 2, 0, false, kept, 1},
        {3, 0, 0, true, 0, 0},
        {4, -1, 1, false, kept, 0},
        {4, 1, 0, true, kept, 0},
        {4, 2, 0, false, kept, 0x20},
        {5, 0, 0, true, kept, 0},
        {6, 5, 0, false, kept, 0x20},
        {13, 1, 0, true, kept, 0},
        {13, 2, 0, false, kept, 0x20},
        {7, -9, 0, true, 0, 0},
        {9, 3, 0, true, 0, 0},
        {10, 0, 1, false, kept, 1},
        {0, 0, 1, false, kept, 1},
    };
    for (const Case& c : cases) {
        std::string label = "kind " + std::to_string(c.kind) + " number " + std::to_string(c.number);
        std::vector<uint8_t> record(kWorkSheetSize, 0x55);
        EXPECT_EQ(getWorkSheet(c.kind, record.data(), c.number), c.query) << label;
        EXPECT_EQ(static_cast<int32_t>(readLE32(record.data())), c.first) << label;
        EXPECT_EQ(readLE32(record.data() + 8) == 8, c.filled) << label;  // the first start hour
        std::vector<uint8_t> records(2 * kWorkSheetSize, 0);
        EXPECT_EQ(setWorkSheet(c.kind, records.data(), records.size(), c.number), c.change) << label;
    }
    // Without the alarm component alarm-in schedules are refused both ways;
    // the alarm inputs are none, and all alarm schedules are one per channel.
    alarmFactory.reset();
    std::vector<uint8_t> record(kWorkSheetSize, 0);
    EXPECT_EQ(getWorkSheet(13, record.data(), 0), 1);
    EXPECT_EQ(setWorkSheet(13, record.data(), record.size(), -1), 1);
    EXPECT_EQ(getWorkSheet(2, record.data(), 0), 0);
    EXPECT_EQ(record, std::vector<uint8_t>(kWorkSheetSize, 0));
    EXPECT_EQ(workSheetRecordsForAll(2), 2);
    EXPECT_EQ(workSheetRecordsForAll(13), 0);
    EXPECT_EQ(workSheetRecordsForAll(8), 1);
}

TEST_F(WorkSheetTest, HandlerSizes)
{
    DVRIPTest::CFakeAlarm alarm(2);
    DVRIPTest::TFakeFactory<Comm::IAlarm> alarmFactory(&alarm);
    int result = 0;
    // Byte 25 = 0 asks for channel -1, which a query refuses; storage
    // schedules have no number.
    EXPECT_TRUE(query(1, 0, &result).empty());
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(query(10, 1).empty());
    EXPECT_EQ(query(8, 0).size(), kWorkSheetSize);

    std::vector<uint8_t> one = bytesOf(recordFixture("sheet_motion"));
    std::vector<uint8_t> two = one;
    two.insert(two.end(), one.begin(), one.end());
    struct Case {
        uint8_t kind;
        uint8_t byte25;
        size_t records;  // of 1180 bytes, or less by one byte when `cut`
        bool cut;
        int result;
    } cases[] = {
        {4, 1, 1, true, 4},   // 1179 bytes
        {4, 1, 2, false, 4},
        {4, 0, 1, false, 4},  // all channels: one record per channel
        {4, 0, 2, false, 0},
        {13, 0, 2, false, 0},
        {2, 0, 2, false, 0},  // one per channel, not per alarm input
        {7, 0, 1, false, 0},
        {7, 3, 1, false, 0},
        {11, 1, 1, false, 4},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> ext(c.records * kWorkSheetSize - (c.cut ? 1 : 0), 0);
        EXPECT_EQ(change(c.kind, c.byte25, ext), c.result) << int(c.kind) << "/" << int(c.byte25);
    }
    // Both channels changed.
    m_store.spy.changes.clear();
    ASSERT_EQ(change(6, 0, two), 0);
    Json::Value loss = m_store.spy.lastChange("LossDetect");
    EXPECT_EQ(loss[0]["EventHandler"]["TimeSection"][0][1].asString(), "8 01:02:03-04:05:06");
    EXPECT_EQ(loss[1]["EventHandler"]["TimeSection"][6][5].asString(), "65537 23:59:59-23:59:59");
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
