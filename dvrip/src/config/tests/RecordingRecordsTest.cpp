// The record policy (type 123), storage points (type 41), download level
// (type 42) and record mode against records packed by hand
// (record_fixtures.py) and the spy store.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/config/RecordingRecords.h"
#include "dvrip/src/config/TextRecords.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_RecordingRecordsTest {

using ConfigTest::bytesOf;
using ConfigTest::hexOf;
using ConfigTest::parseJson;
using ConfigTest::recordFixture;
using ConfigTest::same;

class RecordingRecords : public ::testing::Test {
protected:
    void SetUp() override { CDVRIPMagicBox::instance()->setCountsForTest(0, 4); }
    Json::Value& tables() { return m_store.spy.tables; }
    Json::Value written(const char* table) { return m_store.spy.lastChange(table); }
    ConfigTest::CSpyStore m_store;
};

TEST_F(RecordingRecords, PolicyKeepsTheSnapshotSwitchOnWriteBack)
{
    tables()["Record"] = parseJson(R"([{}, {}, {"PreRecord": -5, "Stream": 1, "SnapShot": false, "Other": 7}])");
    tables()["RecordStoragePoint"] = parseJson(R"([{}, {}, {"TimingRecord": {"Redundancy": true}}])");
    std::vector<uint8_t> record(16, 0xAA);
    ASSERT_EQ(getNewRecordConfig(record.data(), 2, tables()), 0);
    EXPECT_EQ(hexOf(record.data(), 16), recordFixture("policy2"));
    EXPECT_EQ(getNewRecordConfig(record.data(), 4, tables()), 1);

    // What was read goes back with "SnapShot" as it was; a word of 0 or 1
    // sets it.
    struct Case {
        uint32_t word;
        const char* snapShot;
    } cases[] = {{0xFFFFFFFF, "false"}, {1, "true"}, {0, "false"}, {0xFFFFFFFE, "true"}};
    for (const Case& c : cases) {
        record = bytesOf(recordFixture("policy2"));
        writeLE32(record.data() + 8, c.word);
        ASSERT_EQ(setNewRecordConfig(record.data(), 16, 2), 0);
        EXPECT_EQ(m_store.spy.changedTables().back(), "RecordStoragePoint");
        EXPECT_TRUE(same(written("Record")[2],
                         parseJson((std::string(R"({"PreRecord": -5, "Stream": 1, "Other": 7, "SnapShot": )") +
                                    c.snapShot + "}")
                                       .c_str())))
            << c.word << ": " << Utils::jsonWriteCompact(written("Record")[2]);
        EXPECT_TRUE(written("RecordStoragePoint")[2]["TimingRecord"]["Redundancy"].asBool());
    }

    // All channels: at most 16.
    CDVRIPMagicBox::instance()->setCountsForTest(0, 20);
    std::vector<uint8_t> records;
    for (int c = 0; c < 16; ++c) {
        std::vector<uint8_t> one = bytesOf(recordFixture("policy2"));
        one[0] = static_cast<uint8_t>(c);
        records.insert(records.end(), one.begin(), one.end());
    }
    ASSERT_EQ(setNewRecordConfig(records.data(), static_cast<uint32_t>(records.size()), -1), 0);
    EXPECT_EQ(written("Record").size(), 16u);
    EXPECT_EQ(written("Record")[15]["PreRecord"].asInt(), -241);
}

TEST_F(RecordingRecords, StorageMasksAndTheManualKinds)
{
    tables()["RecordStoragePoint"] = parseJson(R"([
        {"TimingRecord": {"Local": true, "Remote": false, "LocalForEmergency": true, "AutoSync": true,
                          "AutoSyncRange": 200},
         "AlarmRecord": {"Local": true}, "AlarmSnapShot": {"Local": true, "Remote": 1},
         "VideoDetectSnapShot": {"AutoSync": true}, "ManualRecord": {"Local": false, "Remote": true}},
        {}
    ])");
    std::vector<uint8_t> records(4 * 344, 0);
    ASSERT_EQ(getStorageConfig(records.data(), static_cast<uint32_t>(records.size()), 3), 0);
    EXPECT_EQ(hexOf(records.data(), 344), recordFixture("storage0"));
    // "AlarmRecord" and "AlarmSnapShot" local are 0x80008 in the local mask.
    EXPECT_EQ(readLE32(records.data()) & 0x80008u, 0x80008u);
    for (int c = 1; c < 4; ++c)
        EXPECT_EQ(hexOf(records.data() + 344 * c, 344), recordFixture("storage_empty")) << c;
    EXPECT_EQ(getStorageConfig(records.data(), 3 * 344, -1), 1);

    // One channel takes the first record: channel 1 becomes what channel 0
    // read; the manual kinds follow the timed ones, the range is unsigned.
    ASSERT_EQ(setStorageConfig(records.data(), 344, 1), 0);
    Json::Value point = written("RecordStoragePoint")[1];
    const char* kinds[] = {"TimingRecord", "VideoDetectRecord", "AlarmRecord", "TimingSnapShot",
                           "VideoDetectSnapShot", "AlarmSnapShot"};
    const char* want[] = {
        R"({"Local": true, "Remote": false, "LocalForEmergency": true, "AutoSync": true, "AutoSyncRange": 200})",
        R"({"Local": false, "Remote": false, "LocalForEmergency": false, "AutoSync": false, "AutoSyncRange": 200})",
        R"({"Local": true, "Remote": false, "LocalForEmergency": false, "AutoSync": false, "AutoSyncRange": 200})",
        R"({"Local": false, "Remote": false, "LocalForEmergency": false, "AutoSync": false, "AutoSyncRange": 200})",
        R"({"Local": false, "Remote": false, "LocalForEmergency": false, "AutoSync": true, "AutoSyncRange": 200})",
        R"({"Local": true, "Remote": true, "LocalForEmergency": false, "AutoSync": false, "AutoSyncRange": 200})",
    };
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(same(point[kinds[k]], parseJson(want[k]))) << kinds[k] << ": " << Utils::jsonWriteCompact(point);
    EXPECT_TRUE(same(point["ManualRecord"], parseJson(R"({"Local": true, "Remote": false, "LocalForEmergency": true})")));
    EXPECT_TRUE(
        same(point["ManualSnapShot"], parseJson(R"({"Local": false, "Remote": false, "LocalForEmergency": false})")));
    EXPECT_EQ(point["TimingRecord"]["AutoSyncRange"].asUInt(), 200u);

    // A channel outside the device's converts nothing and still answers 0.
    m_store.spy.changes.clear();
    EXPECT_EQ(setStorageConfig(records.data(), 344, 4), 0);
    EXPECT_TRUE(same(written("RecordStoragePoint"), tables()["RecordStoragePoint"]));
    // All channels convert their own records.
    records[2 * 344] = 0x08;
    ASSERT_EQ(setStorageConfig(records.data(), static_cast<uint32_t>(records.size()), -1), 0);
    EXPECT_TRUE(written("RecordStoragePoint")[2]["AlarmRecord"]["Local"].asBool());
    EXPECT_FALSE(written("RecordStoragePoint")[3]["AlarmRecord"]["Local"].asBool());

    m_store.spy.refused.insert("RecordStoragePoint");
    EXPECT_EQ(getStorageConfig(records.data(), static_cast<uint32_t>(records.size()), 0), -1);
    EXPECT_EQ(setStorageConfig(records.data(), 344, 0), -1);
}

TEST_F(RecordingRecords, DownloadLevelIsHighOnlyForExactlyOne)
{
    tables()["MediaFileReaderGlobal"] = parseJson(R"({"DefaultBitrateLevel": "High", "Other": 1})");
    std::string text;
    ASSERT_EQ(getRecDownload(text), 0);
    EXPECT_EQ(text, "1");
    struct Case {
        const char* received;
        const char* level;
    } cases[] = {{"1", "High"}, {"01", "Normal"}, {"1 ", "Normal"}, {"0", "Normal"}, {"", "Normal"}, {"2", "Normal"}};
    for (const Case& c : cases) {
        ASSERT_EQ(setRecDownload(c.received), 0) << c.received;
        EXPECT_TRUE(same(written("MediaFileReaderGlobal"),
                         parseJson((std::string(R"({"Other": 1, "DefaultBitrateLevel": ")") + c.level + "\"}").c_str())))
            << "'" << c.received << "'";
    }
    for (const char* level : {R"("Normal")", "1", "null"}) {
        tables()["MediaFileReaderGlobal"]["DefaultBitrateLevel"] = parseJson(level);
        ASSERT_EQ(getRecDownload(text), 0);
        EXPECT_EQ(text, "0") << level;
    }
    m_store.spy.refused.insert("MediaFileReaderGlobal");
    EXPECT_EQ(getRecDownload(text), -1);
    EXPECT_EQ(setRecDownload("1"), -1);
}

TEST_F(RecordingRecords, RecordModeCodes)
{
    const char* const kModes = R"([{"Mode": 7, "ModeExtra1": 7}, {"Mode": 7}, {"Mode": 7}, {"Mode": 7}])";
    tables()["RecordMode"] = parseJson(kModes);
    const uint8_t modes[] = {0, 1, 2, 3, 0};
    // DVRIP 0, 1, 2 are the table's 2, 1, 0; 3 leaves the mode.
    ASSERT_EQ(setRecordMode(modes, 4, -1, 0), 0);
    EXPECT_TRUE(same(written("RecordMode"),
                     parseJson(R"([{"Mode": 2, "ModeExtra1": 7}, {"Mode": 1}, {"Mode": 0}, {"Mode": 7}])")))
        << Utils::jsonWriteCompact(written("RecordMode"));
    // The extra stream; fewer bytes than channels convert as far as they go.
    ASSERT_EQ(setRecordMode(modes + 2, 2, -1, 1), 0);
    EXPECT_TRUE(same(written("RecordMode"),
                     parseJson(R"([{"Mode": 7, "ModeExtra1": 0}, {"Mode": 7}, {"Mode": 7}, {"Mode": 7}])")))
        << Utils::jsonWriteCompact(written("RecordMode"));
    // One channel takes the first byte.
    ASSERT_EQ(setRecordMode(modes + 1, 1, 3, 0), 0);
    EXPECT_EQ(written("RecordMode")[3]["Mode"].asInt(), 1);
    EXPECT_EQ(setRecordMode(modes, 1, 4, 0), 1);

    // Channels 0..count-1, for a count of 1..N.
    ASSERT_EQ(setChannelsRecordMode(modes, 4, 0), 0);
    EXPECT_EQ(written("RecordMode")[2]["Mode"].asInt(), 0);
    m_store.spy.changes.clear();
    EXPECT_EQ(setChannelsRecordMode(modes, 5, 0), 1);
    EXPECT_EQ(setChannelsRecordMode(modes, 0, 0), 1);
    EXPECT_EQ(setChannelsRecordMode(nullptr, 1, 0), 1);
    // Another stream type changes nothing.
    EXPECT_EQ(setChannelsRecordMode(modes, 2, 2), 1);
    EXPECT_EQ(setRecordMode(modes, 4, -1, 0x102), 1);
    EXPECT_TRUE(m_store.spy.changes.empty());
    // Stream type 0x100 is 0 in its low byte.
    EXPECT_EQ(setRecordMode(modes, 1, 0, 0x100), 0);
    EXPECT_EQ(written("RecordMode")[0]["Mode"].asInt(), 2);
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
