// The privacy covers of type 34 (hand-packed in record_fixtures.py) and the
// extended devices of type 134 through their handlers, against the spy
// store and a fake alarm component.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "app/local/IAlarm.h"
#include "dvrip/src/config/CoverRecords.h"
#include "dvrip/src/config/ExDeviceRecords.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_CoverRecordsTest {

using ConfigTest::bytesOf;
using ConfigTest::HandlerRun;
using ConfigTest::hexOf;
using ConfigTest::parseJson;
using ConfigTest::recordFixture;
using ConfigTest::same;

// Channel 3's covers of the fixture "covers2": the second is off.
const char* const kCovers = R"([
    {"Rect": [0, 0, 100, 100], "FrontColor": [255, 0, 0, 128], "EncodeBlend": true, "PreviewBlend": false},
    {"Rect": [-1, 2, 3, 4], "FrontColor": [1, 2, 3, 4], "EncodeBlend": false, "PreviewBlend": false},
    {"Rect": [5, 6, 7, 8], "FrontColor": [0, 0, 0, 0], "EncodeBlend": false, "PreviewBlend": true},
    {"Rect": [9, 10, 11, 12], "FrontColor": [0, 0, 0, 0], "EncodeBlend": true, "PreviewBlend": true}])";

class CoverRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDVRIPMagicBox::instance()->setCountsForTest(0, 4);
        Json::Value& widgets = m_store.spy.tables["VideoWidget"] = parseJson(R"([{}, {"Covers": []}, {}, {}])");
        widgets[2]["Covers"] = parseJson(kCovers);
        widgets[2]["CoversEnable"] = true;
    }
    // The reply of a query for `channel` (from 1): header, then record.
    std::vector<uint8_t> query(int channel)
    {
        HandlerRun run;
        run.head[17] = static_cast<uint8_t>(channel);
        queryCoverConfig(run.request);
        EXPECT_GE(run.replies.length(), 32u);
        EXPECT_EQ(run.replies.data()[19], 0);
        return std::vector<uint8_t>(run.replies.data() + 32, run.replies.data() + run.replies.length());
    }
    int change(const std::vector<uint8_t>& ext) { return ConfigTest::changeResult(&changeCoverConfig, ext); }
    ConfigTest::CSpyStore m_store;
};

TEST_F(CoverRecords, QueryListsEveryCoverAndWriteBackKeepsThem)
{
    std::vector<uint8_t> reply = query(3);
    EXPECT_EQ(hexOf(reply.data(), reply.size()), recordFixture("covers2"));
    // A channel without covers: the head alone.
    EXPECT_EQ(hexOf(query(2).data(), 32), "0100" + std::string(60, '0'));

    // The records sent back (to channel 3, from 1) leave the covers as they
    // were, the one that is off included, -1 as -1.
    reply[0] = 3;
    ASSERT_EQ(change(reply), 0);
    Json::Value widgets = m_store.spy.lastChange("VideoWidget");
    EXPECT_TRUE(same(widgets[2]["Covers"], parseJson(kCovers))) << Utils::jsonWriteCompact(widgets[2]);
    EXPECT_TRUE(widgets[2]["CoversEnable"].asBool());

    // A blend byte of 2 is off; a count of 0 empties the list.
    reply[32 + 21] = 2;
    ASSERT_EQ(change(reply), 0);
    EXPECT_FALSE(m_store.spy.lastChange("VideoWidget")[2]["Covers"][0]["EncodeBlend"].asBool());
    ASSERT_EQ(change(std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
              0);
    EXPECT_TRUE(same(m_store.spy.lastChange("VideoWidget")[2]["Covers"], Json::Value(Json::arrayValue)));
}

TEST_F(CoverRecords, RefusalsOfQueryAndChange)
{
    // Channels the query cannot serve: the header alone, result 0.
    for (int channel : {0, 5})
        EXPECT_TRUE(query(channel).empty()) << channel;
    m_store.spy.refused.insert("VideoWidget");
    EXPECT_TRUE(query(3).empty());
    m_store.spy.refused.clear();

    std::vector<uint8_t> ext = bytesOf(recordFixture("covers2"));
    ext[0] = 3;
    std::vector<uint8_t> shortExt(ext.begin(), ext.end() - 1);
    std::vector<uint8_t> longExt = ext;
    longExt.push_back(0);
    std::vector<uint8_t> noChannel = ext;
    noChannel[0] = 0;
    std::vector<uint8_t> pastChannels = ext;
    pastChannels[0] = 5;
    struct Case {
        const char* what;
        const std::vector<uint8_t>& ext;
        int result;
    } cases[] = {
        {"a head alone that counts covers", std::vector<uint8_t>(ext.begin(), ext.begin() + 32), 4},
        {"short", shortExt, 4},
        {"long", longExt, 4},
        {"channel 0", noChannel, 0x20},
        {"channel 5 of 4", pastChannels, 0x20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(change(c.ext), c.result) << c.what;
    EXPECT_EQ(change({}), 4);
    // A table that cannot be read is not replaced.
    m_store.spy.refused.insert("VideoWidget");
    EXPECT_EQ(change(ext), 1);
    EXPECT_TRUE(m_store.spy.changes.empty());
}

// --- extended devices ------------------------------------------------------------

class FakeAlarm : public DVRIPTest::TFake<Comm::IAlarm> {
public:
    bool getInSlots(int& count) override
    {
        count = 0;
        return true;
    }
    bool getExAlarmCaps(Json::Value& caps) override
    {
        caps = parseJson(R"({"AlarmOut": 2, "Remote": 1})");
        return true;
    }
};

class ExDeviceRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_store.spy.tables["ExAlarmOut"] = parseJson(R"([{"Address": "10.0.0.7", "Name": "Siren", "Other": 1}])");
        m_store.spy.tables["ExRemoteCtrl"] = parseJson(R"([{"Address": "r1", "Name": "Keyfob"}])");
    }
    // Reply byte 24 and what follows the reply header (nothing appended:
    // no header either).
    std::vector<uint8_t> query(uint8_t subType, int* byte24 = nullptr)
    {
        HandlerRun run;
        run.head[24] = subType;
        queryExDevices(run.request);
        if (run.replies.length() == 0)
            return {};
        if (byte24)
            *byte24 = run.replies.data()[24];
        EXPECT_EQ(readLE32(run.replies.data() + kHdrExtLen), run.replies.length() - 32);
        return std::vector<uint8_t>(run.replies.data() + 32, run.replies.data() + run.replies.length());
    }
    int change(uint8_t subType, const std::vector<uint8_t>& ext)
    {
        HandlerRun run(ext);
        run.head[24] = subType;
        return changeExDevices(run.request);
    }
    ConfigTest::CSpyStore m_store;
    FakeAlarm m_alarm;
};

TEST_F(ExDeviceRecords, OneRecordPerCountedDevice)
{
    DVRIPTest::TFakeFactory<Comm::IAlarm> factory(&m_alarm);
    int byte24 = 0;
    std::vector<uint8_t> outputs = query(1, &byte24);
    ASSERT_EQ(outputs.size(), 320u);
    EXPECT_EQ(byte24, 1);
    ConfigTest::Record want(320);
    want.text(0, "10.0.0.7").text(64, "Siren");
    EXPECT_EQ(hexOf(outputs.data(), 320), hexOf(want.data(), 320));
    std::vector<uint8_t> remotes = query(2, &byte24);
    ASSERT_EQ(remotes.size(), 160u);
    EXPECT_EQ(byte24, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(remotes.data() + 64)), "Keyfob");

    // A change of one record per device; the table grows to the count. A
    // name without its NUL takes the whole field.
    ConfigTest::Record records(320);
    records.text(0, "a").text(64, std::string(64, 'n')).text(160, "b").text(224, "Bell");
    ASSERT_EQ(change(1, records.bytes), 0);
    EXPECT_TRUE(same(m_store.spy.lastChange("ExAlarmOut"),
                     parseJson((R"([{"Address": "a", "Name": ")" + std::string(64, 'n') +
                                R"(", "Other": 1}, {"Address": "b", "Name": "Bell"}])")
                                   .c_str())))
        << Utils::jsonWriteCompact(m_store.spy.lastChange("ExAlarmOut"));

    // Any other size changes nothing and is refused.
    m_store.spy.changes.clear();
    records.bytes.pop_back();
    EXPECT_EQ(change(1, records.bytes), 4);
    EXPECT_EQ(change(2, records.bytes), 4);
    EXPECT_TRUE(m_store.spy.changes.empty());

    // A table that cannot be read: no header without its records.
    m_store.spy.refused.insert("ExAlarmOut");
    EXPECT_TRUE(query(1).empty());
    EXPECT_EQ(change(1, std::vector<uint8_t>(320)), 0x40);
}

TEST_F(ExDeviceRecords, NothingWithoutTheAlarmComponent)
{
    EXPECT_TRUE(query(1).empty());
    EXPECT_TRUE(query(2).empty());
    EXPECT_EQ(change(1, std::vector<uint8_t>(320)), 1);
    EXPECT_TRUE(m_store.spy.changes.empty());
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
