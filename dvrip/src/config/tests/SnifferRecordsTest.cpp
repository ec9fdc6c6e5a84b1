// The sniffer record of type 15 (hand-packed in record_fixtures.py) and the
// audio-format and watermark texts of types 43 and 29, against the spy
// store.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/config/SnifferRecords.h"
#include "dvrip/src/config/TextRecords.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_SnifferRecordsTest {

using ConfigTest::bytesOf;
using ConfigTest::hexOf;
using ConfigTest::parseJson;
using ConfigTest::recordFixture;
using ConfigTest::same;

// Frames and contents of link 0 of the fixture "sniffer".
Json::Value firstLinkFrames()
{
    Json::Value frames(Json::arrayValue);
    for (int k = 0; k < 6; ++k) {
        Json::Value frame;
        frame["Frame"]["Offset"] = k;
        frame["Frame"]["Length"] = 10 + k;
        frame["Frame"]["Key"] = k == 0 ? std::string(20, 'K') : "f" + std::to_string(k);
        for (int j = 0; j < 4; ++j) {
            Json::Value& content = frame["Content"][j];
            content["Offset"] = k;
            content["Offset1"] = j;
            content["Length"] = 100 + j;
            content["Length1"] = 200 + k;
            content["Key"] = k == 0 && j == 0 ? std::string(30, 'C') : "c" + std::to_string(k) + std::to_string(j);
        }
        frames.append(frame);
    }
    return frames;
}

class SnifferRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        Json::Value links = parseJson(R"([
            {"SourceIP": "192.168.1.10", "SourcePort": 8000, "DestinationIP": "10.0.0.1", "DestinationPort": -1,
             "DisplayPostion": "BottomCenter", "RecordChannels": [0, 3, 31, 32, -1, 3.5, "4"]},
            {"SourceIP": 5, "SourcePort": "80", "DestinationIP": null, "DestinationPort": 1.5,
             "DisplayPostion": 2, "RecordChannels": 3,
             "ParseFrame": [{"Frame": {"Offset": "1", "Length": 2.5, "Key": 7}, "Content": {"Offset": 1}},
                 {"Frame": {"Offset": 1, "Length": 2, "Key": "x"}, "Content": [{}, {}, {}]},
                 {"Frame": {"Offset": 1, "Length": 2, "Key": "x"}}, {"Frame": {"Offset": 1, "Length": 2, "Key": "x"}},
                 {"Frame": {"Offset": 1, "Length": 2, "Key": "x"}}, {"Frame": {"Offset": 1, "Length": 2, "Key": "x"}}]},
            {"SourceIP": "1.2.3.4", "DisplayPostion": "Middle", "RecordChannels": [1]},
            {}])");
        links[0]["ParseFrame"] = firstLinkFrames();
        m_store.spy.tables["ATMSniffer"] = links;
    }
    ConfigTest::CSpyStore m_store;
};

TEST_F(SnifferRecords, QueryTakesOnlyMembersOfTheirKind)
{
    std::vector<uint8_t> records(4624, 0);
    ASSERT_EQ(getSnifferConfig(records.data(), 4624, 4), 0);
    EXPECT_EQ(hexOf(records.data(), records.size()), recordFixture("sniffer"));

    // Three entries do not fill four records: nothing is touched.
    m_store.spy.tables["ATMSniffer"].resize(3);
    std::vector<uint8_t> untouched(4624, 0xAA);
    EXPECT_EQ(getSnifferConfig(untouched.data(), 4624, 4), 1);
    EXPECT_EQ(untouched, std::vector<uint8_t>(4624, 0xAA));
    EXPECT_EQ(getSnifferConfig(untouched.data(), 4623, 4), 1);
}

TEST_F(SnifferRecords, ChangeWritesExactlyTheMasksChannels)
{
    std::vector<uint8_t> records = bytesOf(recordFixture("sniffer"));
    ASSERT_EQ(setSnifferConfig(records.data(), 4624, 4), 0);
    Json::Value links = m_store.spy.lastChange("ATMSniffer");
    ASSERT_EQ(links.size(), 4u);
    EXPECT_TRUE(same(links[0]["RecordChannels"], parseJson("[0, 3, 31]")))
        << Utils::jsonWriteCompact(links[0]["RecordChannels"]);
    EXPECT_EQ(links[0]["DisplayPostion"].asString(), "BottomCenter");
    EXPECT_EQ(links[0]["DestinationPort"].asInt(), -1);
    EXPECT_EQ(links[0]["ParseFrame"][0]["Frame"]["Key"].asString(), std::string(15, 'K'));
    EXPECT_EQ(links[0]["ParseFrame"][0]["Content"][0]["Key"].asString(), std::string(23, 'C'));
    EXPECT_EQ(links[0]["ParseFrame"][5]["Content"][3]["Length1"].asInt(), 205);
    EXPECT_EQ(links[2]["SourceIP"].asString(), "1.2.3.4");
    EXPECT_TRUE(same(links[3]["RecordChannels"], Json::Value(Json::arrayValue)));

    // A position the table lacks leaves that link's position and channels.
    writeLE32(records.data() + 1148, 9);
    writeLE32(records.data() + 1152, 0xF0);
    ASSERT_EQ(setSnifferConfig(records.data(), 4624, 4), 0);
    links = m_store.spy.lastChange("ATMSniffer");
    EXPECT_EQ(links[0]["DisplayPostion"].asString(), "BottomCenter");
    EXPECT_TRUE(same(links[0]["RecordChannels"], parseJson("[0, 3, 31, 32, -1, 3.5, \"4\"]")))
        << Utils::jsonWriteCompact(links[0]["RecordChannels"]);

    // A table that cannot be read is not replaced.
    m_store.spy.changes.clear();
    m_store.spy.refused.insert("ATMSniffer");
    EXPECT_EQ(setSnifferConfig(records.data(), 4624, 4), 1);
    EXPECT_EQ(setSnifferConfig(records.data(), 4623, 4), 1);
    EXPECT_TRUE(m_store.spy.changes.empty());
}

// --- audio formats and watermarks ------------------------------------------------

TEST(AudioFormatText, FixedQueryAndTheChangedParts)
{
    ConfigTest::CSpyStore store;
    std::string text = "x";
    EXPECT_EQ(getAudioFormat(text), 0);
    EXPECT_EQ(text, "x11,128,8000,16::15,128,44100,8&&11");

    const char* const kEncode = R"([{"MainFormat": [{"Audio": {"Compression": "AAC", "Other": 1}}],
                                     "ExtraFormat": [{"Audio": {"Compression": "AAC"}}]}, {}])";
    struct Case {
        const char* text;
        const char* main;   // "Encode"[0]."MainFormat"[0]."Audio" afterwards
        const char* extra;  // ... "ExtraFormat"
    } cases[] = {
        {"11,128,8000,16::15,128,44100,8&&11",
         R"({"Compression": "G.711A", "Other": 1, "Mode": 128, "Frequency": 8000, "Depth": 16})",
         R"({"Compression": "PCM", "Mode": 128, "Frequency": 44100, "Depth": 8})"},
        {"::11,1", R"({"Compression": "AAC", "Other": 1})",
         R"({"Compression": "G.711A", "Mode": 1, "Frequency": 0, "Depth": 0})"},
        {"7,x", R"({"Compression": "PCM", "Other": 1, "Mode": 0, "Frequency": 0, "Depth": 0})",
         R"({"Compression": "AAC"})"},
        {"", R"({"Compression": "AAC", "Other": 1})", R"({"Compression": "AAC"})"},
    };
    for (const Case& c : cases) {
        store.spy.tables["Encode"] = parseJson(kEncode);
        ASSERT_EQ(setAudioFormat(c.text), 0) << c.text;
        Json::Value encode = store.spy.lastChange("Encode");
        EXPECT_TRUE(same(encode[0]["MainFormat"][0]["Audio"], parseJson(c.main)))
            << c.text << ": " << Utils::jsonWriteCompact(encode[0]);
        EXPECT_TRUE(same(encode[0]["ExtraFormat"][0]["Audio"], parseJson(c.extra)))
            << c.text << ": " << Utils::jsonWriteCompact(encode[0]);
    }
    store.spy.refused.insert("Encode");
    EXPECT_EQ(setAudioFormat("11,1,1,1"), -1);
}

TEST(WaterMarkText, BothWays)
{
    ConfigTest::CSpyStore store;
    CDVRIPMagicBox::instance()->setCountsForTest(0, 2);
    store.spy.tables["VideoWaterMark"] =
        parseJson(R"([{"Enable": true, "String": "CAM-A", "Key": 5}, {"Enable": false, "String": ""}])");
    const std::string want = "1::0::1::::CAM-A&&2::0::0::::";
    char buffer[64];
    uint32_t length = sizeof buffer;
    ASSERT_EQ(getWaterMarkConfig(buffer, &length), 0);
    EXPECT_EQ(std::string(buffer), want);
    EXPECT_EQ(length, want.size());
    // No room for the zero: nothing written.
    std::memset(buffer, 'z', sizeof buffer);
    length = static_cast<uint32_t>(want.size());
    EXPECT_EQ(getWaterMarkConfig(buffer, &length), 1);
    EXPECT_EQ(length, want.size());
    EXPECT_EQ(buffer[0], 'z');

    // Channel 3 of two is left out; channel 2 changes; a length shorter
    // than the text cuts it.
    const std::string change = "3::0::1::k::Three&&2::9::7::key::Two&&1::0::1::::Cut";
    uint32_t changeLength = static_cast<uint32_t>(change.size() - 3);
    ASSERT_EQ(setWaterMarkConfig(change.c_str(), &changeLength), 0);
    EXPECT_TRUE(same(store.spy.lastChange("VideoWaterMark"),
                     parseJson(R"([{"Enable": true, "String": "", "Key": ""},
                                   {"Enable": true, "String": "Two", "Key": "key"}])")))
        << Utils::jsonWriteCompact(store.spy.lastChange("VideoWaterMark"));
    EXPECT_EQ(setWaterMarkConfig(nullptr, &changeLength), 1);
    store.spy.refused.insert("VideoWaterMark");
    EXPECT_EQ(getWaterMarkConfig(buffer, &length), 1);
    EXPECT_EQ(setWaterMarkConfig(change.c_str(), &changeLength), 1);
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
