// The encode records of type 127: the query over two channels, the change
// with its per-channel refusals, against the spy store; records written by
// offset from their layout.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IMagicBox.h"
#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/EncodeRecords.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_EncodeRecordsTest {

using ConfigTest::hexOf;
using ConfigTest::parseJson;
using ConfigTest::Record;
using ConfigTest::same;

const char* const kChannel0 = R"({
    "MainFormat": [
        {"VideoEnable": true, "AudioEnable": false, "Video": {"Compression": "H.264", "Width": 1920, "Height": 1080,
         "BitRateControl": "VBR", "Quality": 4, "FPS": 25, "BitRate": 4096, "GOP": 50}},
        {"VideoEnable": false, "AudioEnable": true, "Video": {"Width": 1366, "Height": 768,
         "BitRateControl": "CBR", "Quality": 3, "FPS": 15, "BitRate": 70000, "GOP": 300}},
        {"VideoEnable": true, "AudioEnable": true, "Video": {"Width": 704, "Height": 480,
         "BitRateControl": "MBR", "Quality": 6, "FPS": 30, "BitRate": 1024, "GOP": 150}}],
    "ExtraFormat": [
        {"VideoEnable": true, "AudioEnable": false, "Video": {"Compression": "H.264", "Width": 352, "Height": 288,
         "BitRateControl": "CBR", "Quality": 2, "FPS": 10, "BitRate": 256, "GOP": 20}},
        {"VideoEnable": false, "Video": {"Width": 176, "Height": 144, "BitRateControl": "CBR", "Quality": 1,
         "FPS": 5, "BitRate": 64, "GOP": 10}},
        {"VideoEnable": false, "Video": {"Width": 176, "Height": 144, "BitRateControl": "CBR", "Quality": 1,
         "FPS": 5, "BitRate": 64, "GOP": 10}}],
    "SnapFormat": [{"Video": {"Width": 1280, "Height": 720, "Quality": 9, "FPS": 0.5}},
                   {"Video": {"Width": 640, "Height": 480, "Quality": 6, "FPS": 0.3}}]
})";

const char* const kWidget0 = R"({
    "Covers": [{"Rect": [1, 2, 3, 4], "EncodeBlend": true, "PreviewBlend": false}],
    "TimeTitle": {"FrontColor": [255, 0, 16, 128], "BackColor": [1, 2, 3, 4], "Rect": [10, 20, 8191, 70000],
                  "EncodeBlend": true, "PreviewBlend": true, "ShowWeek": true},
    "ChannelTitle": {"FrontColor": [0, 0, 0, 0], "BackColor": [-1, 0, 0, 0], "Rect": [5, 6, 7, 8],
                     "EncodeBlend": false, "PreviewBlend": true}
})";

// Channel 0's record as the layout reads kChannel0 and kWidget0.
Record channel0Record()
{
    Record r(180);
    // Stream blocks: code, rate control, quality, rate, flags, GOP, bit rate.
    auto block = [&](size_t at, uint8_t code, uint8_t brc, uint8_t quality, uint8_t fps, uint8_t flags, uint8_t gop,
                     uint16_t bitRate) {
        r.u8(at, code).u8(at + 1, brc).u8(at + 2, quality).u8(at + 3, fps).u8(at + 4, flags).u8(at + 5, gop)
            .u16(at + 6, bitRate);
    };
    block(8, 18, 1, 4, 25, 1, 50, 4096);
    block(16, 255, 0, 3, 15, 2, 300 & 0xFF, 70000 & 0xFFFF);  // 1366 x 768 is not in the table
    block(24, 0, 2, 6, 30, 3, 150, 1024);                      // 704 x 480: NTSC's code 0
    block(32, 3, 0, 2, 10, 1, 20, 256);
    block(40, 4, 0, 1, 5, 0, 10, 64);
    block(48, 4, 0, 1, 5, 0, 10, 64);
    r.u8(56, 7).u8(57, 1).u32(60, 1).u32(64, 2).u32(68, 3).u32(72, 4);
    r.u32(76, 0x801000FF).u32(80, 0x04030201).u16(84, 10).u16(86, 20).u16(88, 8191).u16(90, 70000 & 0xFFFF);
    r.u8(92, 1).u8(93, 1);
    r.u32(96, 0).u32(100, 0xFFFFFFFF)  // -1 + 0 x 256 + ...: the sum wraps
        .u16(104, 5).u16(106, 6).u16(108, 7).u16(110, 8).u8(112, 0);
    // Snapshots: code, quality percent, rate.
    r.u8(116, 17).u8(118, 60).u8(119, 254);  // quality 9 counts as 4; 0.5 per second
    r.u8(124, 5).u8(126, 100).u8(127, 253);  // 0.3 per second: one every 3 s
    return r;
}

class EncodeRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDVRIPMagicBox::instance()->setCountsForTest(0, 2);
        m_store.spy.tables["Encode"] = Json::Value(Json::arrayValue);
        m_store.spy.tables["Encode"].append(parseJson(kChannel0));
        m_store.spy.tables["VideoWidget"] = Json::Value(Json::arrayValue);
        m_store.spy.tables["VideoWidget"].append(parseJson(kWidget0));
        m_store.spy.tables["VideoWidget"].append(parseJson(kWidget0));
        m_store.spy.tables["VideoStandard"] = "PAL";
    }

    // The query's answer: the records after the reply header; empty when
    // nothing was appended.
    std::vector<uint8_t> query() { return ConfigTest::queryRecords(&queryEncodeConfig); }
    int change(const std::vector<uint8_t>& ext) { return ConfigTest::changeResult(&changeEncodeConfig, ext); }
    Json::Value changed(const std::string& path)
    {
        Json::Value tables(Json::objectValue);
        tables["Encode"] = m_store.spy.lastChange("Encode");
        tables["VideoWidget"] = m_store.spy.lastChange("VideoWidget");
        return Utils::jsonPath(tables, path);
    }

    ConfigTest::CSpyStore m_store;
    // A change needs the product box.
    DVRIPTest::TFake<Manager::IMagicBox> m_box;
    std::optional<DVRIPTest::TFakeFactory<Manager::IMagicBox>> m_boxFactory{std::in_place, &m_box};
};

TEST_F(EncodeRecordTest, QueryOfEveryChannel)
{
    std::vector<uint8_t> records = query();
    ASSERT_EQ(records.size(), 360u);
    EXPECT_EQ(hexOf(records.data(), 180), hexOf(channel0Record().data(), 180));
    // "Encode" has no channel 1: its record stays zero.
    EXPECT_EQ(hexOf(records.data() + 180, 180), std::string(360, '0'));

    // A rate control the table lacks stops the stream part; the overlays
    // are still read.
    m_store.spy.tables["Encode"][0]["MainFormat"][0]["Video"]["BitRateControl"] = "ABR";
    records = query();
    ASSERT_EQ(records.size(), 360u);
    EXPECT_EQ(records[8], 0);
    EXPECT_EQ(records[56], 0);
    EXPECT_EQ(hexOf(records.data() + 76, 40), hexOf(channel0Record().data() + 76, 40));

    // Snapshot rates and qualities.
    m_store.spy.tables["Encode"][0]["MainFormat"][0]["Video"]["BitRateControl"] = "VBR";
    struct Snap {
        Json::Value fps, quality;
        uint8_t rate, percent;
    } snaps[] = {{25, 1, 25, 10}, {1, 0, 255, 60}, {0.25, 7, 252, 60}, {0.34, 5, 253, 80},  // 1/0.34 = 2.94: 3 s
                 {0, 2, 0, 30},   {-2, 3, 254, 50}, {300.7, 6, 44, 100}, {"x", 4, 0, 60},
                 {1e-40, 5, 0, 80}};  // a period beyond any float
    for (const Snap& s : snaps) {
        Json::Value& video = m_store.spy.tables["Encode"][0]["SnapFormat"][1]["Video"];
        video["FPS"] = s.fps;
        video["Quality"] = s.quality;
        records = query();
        ASSERT_EQ(records.size(), 360u);
        EXPECT_EQ(records[127], s.rate) << Utils::jsonWriteCompact(s.fps);
        EXPECT_EQ(records[126], s.percent) << Utils::jsonWriteCompact(s.quality);
    }

    // Tables that are no arrays, or refused, answer nothing.
    m_store.spy.tables["VideoWidget"] = parseJson("{}");
    EXPECT_TRUE(query().empty());
    m_store.spy.tables["VideoWidget"] = Json::Value();
    EXPECT_EQ(query(), std::vector<uint8_t>(360, 0));
    m_store.spy.refused.insert("Encode");
    EXPECT_TRUE(query().empty());
}

TEST_F(EncodeRecordTest, ChangeConvertsEachChannelWhole)
{
    m_store.spy.tables["Encode"].append(parseJson(kChannel0));
    Record first = channel0Record();
    first.u8(8, 0)                        // main 0: code 0 under PAL
        .u8(16, 255)                      // main 1: no size, its own stays
        .u8(56, 4)                        // compression to main 0 and every extra stream
        .u8(116, 200)                     // snapshot 0: no size
        .u8(118, 55).u8(119, 25)          // a percent between the levels leaves the level
        .u8(126, 5).u8(127, 192);         // 5 % counts as 60 %: level 4; one every 64 s
    Record second = channel0Record();
    second.u8(13, 0);  // GOP 0: the whole channel is refused
    std::vector<uint8_t> ext = first.bytes;
    ext.insert(ext.end(), second.bytes.begin(), second.bytes.end());
    ext.resize(ext.size() + 20, 0xEE);  // a longer change is taken, its surplus ignored

    EXPECT_EQ(change(ext), 0x20);
    EXPECT_EQ(m_store.spy.changedTables(), (std::vector<std::string>{"Encode", "VideoWidget"}));
    struct Member {
        const char* path;
        const char* value;
    } members[] = {
        {"Encode[0].MainFormat[0].Video", R"({"BitRate":4096,"BitRateControl":"VBR","Compression":"H.263","FPS":25,
            "GOP":50,"Height":576,"Quality":4,"Width":704})"},
        {"Encode[0].MainFormat[0].VideoEnable", "true"},
        {"Encode[0].MainFormat[0].AudioEnable", "false"},
        {"Encode[0].MainFormat[1].Video", R"({"BitRate":4464,"BitRateControl":"CBR","FPS":15,"GOP":44,
            "Height":768,"Quality":3,"Width":1366})"},
        {"Encode[0].ExtraFormat[0].Video.Compression", R"("H.263")"},
        {"Encode[0].ExtraFormat[2].Video.Compression", R"("H.263")"},
        {"Encode[0].ExtraFormat[1].Video.Width", "176"},
        {"Encode[0].SnapFormat[0].Video", R"({"FPS":25,"Height":720,"Quality":9,"Width":1280})"},
        {"Encode[0].SnapFormat[1].Video", R"({"FPS":0.015625,"Height":480,"Quality":4,"Width":640})"},
        {"VideoWidget[0].TimeTitle", R"({"BackColor":[1,2,3,4],"EncodeBlend":true,"FrontColor":[255,0,16,128],
            "PreviewBlend":true,"Rect":[10,20,8191,4464],"ShowWeek":true})"},
        {"VideoWidget[0].ChannelTitle.BackColor", "[255,255,255,255]"},
        // The cover is not written back from here.
        {"VideoWidget[0].Covers", R"([{"EncodeBlend":true,"PreviewBlend":false,"Rect":[1,2,3,4]}])"},
    };
    for (const Member& m : members)
        EXPECT_TRUE(same(changed(m.path), parseJson(m.value))) << m.path << ": " << Utils::jsonWriteCompact(changed(m.path));
    // Channel 1 as it was.
    EXPECT_TRUE(same(changed("Encode[1]"), parseJson(kChannel0)));
    EXPECT_TRUE(same(changed("VideoWidget[1]"), parseJson(kWidget0)));

    // Each refusal keeps its channel; the other converts.
    struct Refusal {
        const char* what;
        size_t at;
        uint16_t value;
        bool word;
    } refusals[] = {
        {"GOP 151", 21, 151, false},     {"rate control 3", 33, 3, false}, {"compression 1", 56, 1, false},
        {"title x 8192", 84, 8192, true}, {"channel title y 9000", 110, 9000, true},
    };
    for (const Refusal& r : refusals) {
        Record bad = channel0Record();
        if (r.word)
            bad.u16(r.at, r.value);
        else
            bad.u8(r.at, uint8_t(r.value));
        ext = bad.bytes;
        Record good = channel0Record();
        good.u8(9, 2);
        ext.insert(ext.end(), good.bytes.begin(), good.bytes.end());
        m_store.spy.changes.clear();
        EXPECT_EQ(change(ext), 0x20) << r.what;
        EXPECT_TRUE(same(changed("Encode[0]"), parseJson(kChannel0))) << r.what;
        EXPECT_TRUE(same(changed("VideoWidget[0]"), parseJson(kWidget0))) << r.what;
        EXPECT_EQ(changed("Encode[1].MainFormat[0].Video.BitRateControl").asString(), "MBR") << r.what;
    }

    // Fewer bytes than the channels' records: refused, nothing written.
    m_store.spy.changes.clear();
    EXPECT_EQ(change(std::vector<uint8_t>(359, 0)), 4);
    EXPECT_TRUE(m_store.spy.changes.empty());
    // One channel of a device with more: its own element only.
    Record one = channel0Record();
    EXPECT_EQ(setEncodeConfig(one.data(), 180, 1), 0);
    EXPECT_TRUE(same(changed("Encode[0]"), parseJson(kChannel0)));
    EXPECT_EQ(changed("Encode[1].MainFormat[0].Video.Width").asInt(), 1920);
    EXPECT_EQ(setEncodeConfig(one.data(), 180, 2), 1);
    // Without the product box no channel converts.
    m_boxFactory.reset();
    EXPECT_EQ(setEncodeConfig(one.data(), 180, 0), 0x20);
    EXPECT_TRUE(same(changed("Encode[0]"), parseJson(kChannel0)));
    EXPECT_EQ(setEncodeConfig(one.data(), 180, -2), 1);
}

TEST_F(EncodeRecordTest, SizesFollowTheConfiguredStandard)
{
    Record r = channel0Record();
    r.u8(8, 0).u8(16, 28);
    std::vector<uint8_t> ext = r.bytes;
    ext.insert(ext.end(), r.bytes.begin(), r.bytes.end());
    m_store.spy.tables["VideoStandard"] = "NTSC";
    ASSERT_EQ(change(ext), 0);
    EXPECT_TRUE(same(changed("Encode[0].MainFormat[0].Video.Height"), parseJson("480")));
    EXPECT_TRUE(same(changed("Encode[0].MainFormat[1].Video.Height"), parseJson("480")));
    // A channel beyond the table's end gets its element made.
    EXPECT_TRUE(same(changed("Encode[1].MainFormat[1].Video.Width"), parseJson("960")));
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
