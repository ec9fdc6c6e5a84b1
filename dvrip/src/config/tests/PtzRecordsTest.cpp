// The PTZ records of type 5 against records packed by hand
// (record_fixtures.py): the protocol as an index of a fake head's list,
// the walk of all channels, and the channels that cannot convert.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IPtz.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/config/PtzRecords.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_PtzRecordsTest {

using ConfigTest::bytesOf;
using ConfigTest::hexOf;
using ConfigTest::parseJson;
using ConfigTest::recordFixture;
using ConfigTest::same;

class FakePtz : public DVRIPTest::TFake<Comm::IPtz> {
public:
    bool getProtocolList(Json::Value& list) override
    {
        list = parseJson(R"(["PELCOD", "PELCOP"])");
        return true;
    }
};

const char* const kFirst = R"({"Attribute": [9600, 8, "Even", "1.5"], "Address": 70000, "ProtocolName": "PELCOP",
                               "NumberInMatrixs": 2, "PTZType": 5, "Other": "kept"})";
const char* const kSecond = R"({"Attribute": [115200, 7, "None", "3"], "Address": 3, "ProtocolName": "Sony",
                                "NumberInMatrixs": 1, "PTZType": "2"})";

class PtzRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDVRIPMagicBox::instance()->setCountsForTest(0, 8);
        m_store.spy.tables["Ptz"] = parseJson((std::string("[") + kFirst + "," + kSecond + "]").c_str());
    }
    void withHead() { m_factory = std::make_unique<DVRIPTest::TFakeArgsFactory<Comm::IPtz, int>>(&m_ptz); }
    std::string query(int channel, int* result = nullptr)
    {
        std::vector<uint8_t> record(32, 0xAA);
        Json::Value tables(Json::objectValue);
        tables["Ptz"] = m_store.spy.tables["Ptz"];
        int rc = getPTZConfig(record.data(), channel, tables);
        if (result)
            *result = rc;
        return hexOf(record.data(), record.size());
    }
    Json::Value written() { return m_store.spy.lastChange("Ptz"); }

    ConfigTest::CSpyStore m_store;
    FakePtz m_ptz;
    std::unique_ptr<DVRIPTest::TFakeArgsFactory<Comm::IPtz, int>> m_factory;
};

TEST_F(PtzRecords, QueryCarriesTheProtocolIndex)
{
    withHead();
    int rc = -1;
    EXPECT_EQ(query(0, &rc), recordFixture("ptz0"));
    EXPECT_EQ(rc, 0);
    // A name the list lacks, stop bits "3" and a type given as a text leave
    // their bytes as the caller gave them.
    EXPECT_EQ(query(1, &rc), recordFixture("ptz1"));
    EXPECT_EQ(rc, 0);
    // The head was asked for each channel's own list.
    std::vector<int> asked;
    for (const auto& call : m_factory->calls())
        asked.push_back(std::get<0>(call));
    EXPECT_NE(std::find(asked.begin(), asked.end(), 1), asked.end());

    // A parity name the table lacks fails; so do a channel outside the
    // device's and a channel without a head (record untouched).
    m_store.spy.tables["Ptz"][0]["Attribute"][2] = "even";
    query(0, &rc);
    EXPECT_EQ(rc, 1);
    query(8, &rc);
    EXPECT_EQ(rc, 1);
    m_factory.reset();
    EXPECT_EQ(query(1, &rc), std::string(64, 'a'));
    EXPECT_EQ(rc, 1);
}

TEST_F(PtzRecords, ChangeNamesTheProtocolOfTheIndex)
{
    withHead();
    std::vector<uint8_t> record = bytesOf(recordFixture("ptz0"));
    ASSERT_EQ(setPTZConfig(record.data(), 32, 1), 0);
    EXPECT_TRUE(same(written()[1], parseJson(R"({"Attribute": [9600, 8, "Even", "1.5"], "Address": 4464,
        "ProtocolName": "PELCOP", "NumberInMatrixs": 2, "PTZType": 5})")))
        << Utils::jsonWriteCompact(written()[1]);
    EXPECT_TRUE(same(written()[0], parseJson(kFirst)));

    struct Case {
        uint16_t index;
        const char* name;
    } cases[] = {{0, "PELCOD"}, {1, "PELCOP"}, {2, kDefaultPtzProtocol}, {0xFFFF, kDefaultPtzProtocol}};
    for (const Case& c : cases) {
        record[18] = static_cast<uint8_t>(c.index);
        record[19] = static_cast<uint8_t>(c.index >> 8);
        ASSERT_EQ(setPTZConfig(record.data(), 32, 0), 0);
        EXPECT_EQ(written()[0]["ProtocolName"].asString(), c.name) << c.index;
        EXPECT_EQ(written()[0]["Other"].asString(), "kept");
    }
    EXPECT_STREQ(kDefaultPtzProtocol, "ZV-SD1");
}

TEST_F(PtzRecords, AllChannelsAndTheChannelsThatCannotConvert)
{
    withHead();
    std::vector<uint8_t> one = bytesOf(recordFixture("ptz0"));
    std::vector<uint8_t> records;
    for (int c = 0; c < 20; ++c)
        records.insert(records.end(), one.begin(), one.end());
    // An unknown parity code keeps channel 3's element whole; the others
    // convert and the set answers 1.
    records[3 * 32 + 13] = 5;
    for (int channels : {8, 20}) {
        CDVRIPMagicBox::instance()->setCountsForTest(0, channels);
        m_store.spy.tables["Ptz"] = Json::Value(Json::arrayValue);
        for (int c = 0; c < 20; ++c)
            m_store.spy.tables["Ptz"].append(parseJson(kSecond));
        EXPECT_EQ(setPTZConfig(records.data(), static_cast<uint32_t>(records.size()), -1), 1);
        Json::Value ptz = written();
        ASSERT_EQ(ptz.size(), 20u);
        for (int c = 0; c < 20; ++c) {
            bool converts = c < std::min(channels, 16) && c != 3;
            EXPECT_EQ(ptz[c]["ProtocolName"].asString(), converts ? "PELCOP" : "Sony") << channels << "/" << c;
            EXPECT_TRUE(converts || same(ptz[c], parseJson(kSecond))) << channels << "/" << c;
        }
    }
    // Records fewer than the channels walked: refused before anything.
    m_store.spy.changes.clear();
    EXPECT_EQ(setPTZConfig(records.data(), 15 * 32, -1), 1);
    EXPECT_TRUE(m_store.spy.changes.empty());

    // Without a head every channel keeps its element: the table goes back
    // unchanged and the set answers 1.
    m_factory.reset();
    CDVRIPMagicBox::instance()->setCountsForTest(0, 8);
    m_store.spy.tables["Ptz"] = parseJson((std::string("[") + kFirst + "," + kSecond + "]").c_str());
    EXPECT_EQ(setPTZConfig(records.data(), 8 * 32, -1), 1);
    EXPECT_TRUE(same(written(), m_store.spy.tables["Ptz"])) << Utils::jsonWriteCompact(written());
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
