// The camera-control records of type 38 (hand-packed in
// record_fixtures.py), the white-balance query of type 200, and the iris
// as a fake video input reports it.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IDevVideoIn.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/config/CameraRecords.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_CameraRecordsTest {

using ConfigTest::bytesOf;
using ConfigTest::hexOf;
using ConfigTest::parseJson;
using ConfigTest::recordFixture;
using ConfigTest::same;

// The two channels of the fixture "camera".
const char* const kFirst = R"({"ExposureSpeed": 3, "Backlight": 2, "DayNightColor": -1, "Mirror": true,
    "Flip": false, "IrisAuto": true, "WhiteBalance": "Office", "SignalFormat": "1080p", "ExposureValue1": 0.5,
    "ExposureValue2": 2.25, "Rotate90": 2, "GainRed": 10, "GainBlue": 20, "GainGreen": 30,
    "NightOptions": {"SwitchMode": 1, "SunriseHour": 6, "SunriseMinute": 30, "SunriseSecond": 0,
        "SunsetHour": 18, "SunsetMinute": 45, "SunsetSecond": 59, "WhiteBalance": "Night", "GainRed": 40,
        "GainBlue": 50, "GainGreen": 60, "Gain": 70, "GainAuto": true, "BrightnessThreshold": 80,
        "ReferenceLevel": 90, "ExposureSpeed": 100, "ExposureValue1": 0.125, "ExposureValue2": -1.5},
    "FlashControl": {"Mode": 1, "Value": 2, "Pole": 3}, "ReferenceLevel": 4, "ExternalSync": 5,
    "ExternalSyncPhase": 6, "Snapshot": {"Gain": 30}})";
const char* const kSecond = R"({"Flip": true, "WhiteBalance": "Tungsten", "SignalFormat": "1080i",
    "ExternalSyncPhase": 70000})";

class FakeVideoIn : public DVRIPTest::TFake<Media::IDevVideoIn> {
public:
    bool getCaps(Json::Value& caps) override
    {
        caps = parseJson(R"({"IrisAuto": true})");
        return true;
    }
};

class CameraRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDVRIPMagicBox::instance()->setCountsForTest(0, 2);
        m_store.spy.tables["VideoInOptions"] = parseJson((std::string("[") + kFirst + "," + kSecond + "]").c_str());
    }
    std::string query(int channel = -1, int* result = nullptr)
    {
        std::vector<uint8_t> records(256, 0);
        int rc = getCamControlConfig(records.data(), 256, channel, 2);
        if (result)
            *result = rc;
        return hexOf(records.data(), records.size());
    }
    Json::Value written() { return m_store.spy.lastChange("VideoInOptions"); }
    ConfigTest::CSpyStore m_store;
};

TEST_F(CameraRecords, QueryAndWriteBack)
{
    int rc = -1;
    EXPECT_EQ(query(-1, &rc), recordFixture("camera"));
    EXPECT_EQ(rc, 0);
    query(0, &rc);
    EXPECT_EQ(rc, 1);

    std::vector<uint8_t> records = bytesOf(recordFixture("camera"));
    ASSERT_EQ(setCamControlConfig(records.data(), 256, -1), 0);
    Json::Value first = parseJson(kFirst);
    first["DayNightColor"] = 255;
    first["IrisAuto"] = false;  // the input cannot switch its iris
    EXPECT_TRUE(same(written()[0], first)) << Utils::jsonWriteCompact(written()[0]);
    // Byte 6 was left 0 for a name the table lacks: "Disable" now. No
    // night profile is made where there was none.
    Json::Value second = written()[1];
    EXPECT_EQ(second["WhiteBalance"].asString(), "Disable");
    EXPECT_EQ(second["SignalFormat"].asString(), "1080i");
    EXPECT_EQ(second["ExternalSyncPhase"].asInt(), 4464);
    EXPECT_TRUE(second["NightOptions"].isNull());
    EXPECT_EQ(setCamControlConfig(records.data(), 256, 0), 0x20);
}

TEST_F(CameraRecords, OneBadRecordRejectsTheWholeRequest)
{
    std::vector<uint8_t> good = bytesOf(recordFixture("camera"));
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"rotation 3 on channel 2", 128 + 16, 3},
        {"white balance 8", 6, 8},
        {"signal format 7", 128 + 7, 7},
        {"night white balance 9", 27, 9},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> records = good;
        records[c.at] = c.value;
        EXPECT_EQ(setCamControlConfig(records.data(), 256, -1), 0x20) << c.what;
    }
    EXPECT_TRUE(m_store.spy.changes.empty());
    // Fewer bytes than the channels' records.
    EXPECT_NE(setCamControlConfig(good.data(), 255, -1), 0);
    EXPECT_TRUE(m_store.spy.changes.empty());
}

TEST_F(CameraRecords, IrisOfAnInputThatCanSwitchIt)
{
    FakeVideoIn input;
    DVRIPTest::TFakeCountedFactory<Media::IDevVideoIn> factory(&input);
    factory.count = 2;
    std::vector<uint8_t> records = bytesOf(query());
    EXPECT_EQ(records[5], 17);  // supported, on
    EXPECT_EQ(records[128 + 5], 16);
    records[5] = 16;
    records[128 + 5] = 1;
    ASSERT_EQ(setCamControlConfig(records.data(), 256, -1), 0);
    EXPECT_FALSE(written()[0]["IrisAuto"].asBool());
    EXPECT_TRUE(written()[1]["IrisAuto"].asBool());
}

TEST_F(CameraRecords, WhiteBalanceQuery)
{
    struct Case {
        const char* table;
        int32_t code;
    } cases[] = {
        {R"([{"WhiteBalance": "Night"}, {"WhiteBalance": "Auto"}])", 6},
        {R"({"WhiteBalance": "Custom"})", 7},
        {R"([{"WhiteBalance": "night"}])", -1},
        {R"([{}])", -1},
        {R"([{"WhiteBalance": 6}])", -1},
    };
    for (const Case& c : cases) {
        m_store.spy.tables["VideoInOptions"] = parseJson(c.table);
        std::vector<uint8_t> record = ConfigTest::queryRecords(&queryWhiteBalance);
        ASSERT_EQ(record.size(), 44u) << c.table;
        ConfigTest::Record want(44);
        want.u32(4, static_cast<uint32_t>(c.code));
        EXPECT_EQ(hexOf(record.data(), 44), hexOf(want.data(), 44)) << c.table;
    }
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
