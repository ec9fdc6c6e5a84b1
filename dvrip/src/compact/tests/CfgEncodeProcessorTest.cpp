// The "Encode" processor: the frame-rate encoding both ways, and the four
// stored tables read into one F5 table and written back from one.
#include <climits>
#include <string>

#include <gtest/gtest.h>
#include <json/writer.h>

#include "dvrip/src/compact/f5compact/f5configs/CfgEncodeProcessor.h"
#include "dvrip/src/compact/tests/F5TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_CfgEncodeProcessorTest {

TEST(CfgEncodeFps, FrameRatesBothWays)
{
    struct ToF5 {
        Json::Value stored;
        bool ok;
        int f5;
    } toF5[] = {
        {25.0, true, 25}, {7.9, true, 7},    {1.0, true, 1},   {0.5, true, -2},    {0.3, true, -3},
        {-1.0, false, 0}, {0.0, false, 0},   {25, false, 0},   {"25", false, 0},   {1e12, false, 0},
        {1e-12, false, 0},
    };
    for (const ToF5& c : toF5) {
        Json::Value f5;
        EXPECT_EQ(CfgEncodeProcessor::processFPSE2T(f5, c.stored), c.ok) << c.stored;
        EXPECT_EQ(f5, c.ok ? Json::Value(c.f5) : Json::Value()) << c.stored;
    }

    struct ToStored {
        Json::Value f5;
        bool ok;
        double stored;
    } toStored[] = {
        {-4, true, 0.25}, {30, true, 30.0}, {0, true, 0.0}, {-1, true, 1.0},
        {25.0, false, 0}, {INT_MIN, false, 0}, {true, false, 0},
    };
    for (const ToStored& c : toStored) {
        Json::Value stored(7.5);
        EXPECT_EQ(CfgEncodeProcessor::processFPST2E(c.f5, stored), c.ok) << c.f5;
        EXPECT_EQ(stored, Json::Value(c.ok ? c.stored : 7.5)) << c.f5;
        EXPECT_EQ(stored.type(), Json::realValue);
    }
}

class CfgEncodeProcessorTest : public DVRIPTest::F5Fixture {
protected:
    void SetUp() override
    {
        F5Fixture::SetUp();
        DVRIPTest::RecordingConfigManager& config = recordSubmissions();
        config.tables["Encode"] = parse(R"([
            {"MainFormat":[{"AudioEnable":true,"Audio":{"Compression":"G.711Mu"},"VideoEnable":true,
                            "Video":{"Compression":"H.264","Width":1280,"Height":720,"BitRateControl":"CBR",
                                     "BitRate":2048,"FPS":25.0,"GOP":50,"Quality":4,"Pack":"DHAV"}}],
             "ExtraFormat":[{"AudioEnable":false,"VideoEnable":false,"Video":{"FPS":0.5,"Width":352}}],
             "SnapFormat":[{"AudioEnable":true,"Video":{"FPS":1.0,"Quality":"x"}}]},
            {"MainFormat":[{"Audio":{"Compression":"AAC"},"Video":{"FPS":25,"Width":"704"}}]}])");
        config.tables["VideoIn"] = parse(R"([{"Name":"desk"},{"Name":7}])");
        config.tables["VideoWidget"] = parse(R"([
            {"ChannelTitle":{"FrontColor":[1,2,3,4],"BackColor":[5,6,7],"Rect":[0,0,100,20]},
             "Covers":[{"PreviewBlend":true,"EncodeBlend":false,"FrontColor":[9,9,9,0],"Rect":[1,2,3,4]}]},
            {"TimeTitle":{"Rect":[1,1,2,2]},"Covers":[{"PreviewBlend":false}]}])");
        config.tables["VideoColor"] = parse(R"([[{"Brightness":50,"Contrast":40,"Saturation":30,"Hue":"x"}],"y"])");
    }

    CfgEncodeProcessor m_processor{2};
};

TEST_F(CfgEncodeProcessorTest, ReadingGathersTheFourTables)
{
    Json::Value table;
    ASSERT_EQ(m_processor.Cfg2Table(table, 1, 2), 1);
    // Members of the wrong type stay out (the integer rate, the text width),
    // an unusable colour leaves a null one behind.
    EXPECT_EQ(text(table), text(parse(R"([
        {"Chn":1,"Name":"desk","Audio":{"Format":"G711U"},
         "MainFormat":[{"AudioEn":true,"VideoEn":true,
                        "Video":{"Compression":"H.264","Width":1280,"Height":720,"BitRateControl":"CBR",
                                 "BitRate":2048,"FPS":25,"GOP":50,"Quality":4,"Pack":"DHAV"}}],
         "ExtraFormat":[{"AudioEn":false,"VideoEn":false,"Video":{"FPS":-2,"Width":352}}],
         "SnapFormat":[{"Video":{"FPS":1}}],
         "ChnTitle":{"FrontColor":{"Red":1,"Green":2,"Blue":3,"Alpha":4},"BackColor":null,
                     "Rect":{"Left":0,"Top":0,"Right":100,"Bottom":20}},
         "Covers":{"TotalBlocks":1,"CoverBlock":[{"PreviewBlend":true,"EncodeBlend":false,
                   "Color":{"Red":9,"Green":9,"Blue":9,"Alpha":0},"Rect":{"Left":1,"Top":2,"Right":3,"Bottom":4}}]},
         "VideoColor":{"Brightness":50,"Contrast":40,"Saturation":30}},
        {"Chn":2,"Audio":{"Format":"AAC"},"MainFormat":null,
         "TimeTitle":{"Rect":{"Left":1,"Top":1,"Right":2,"Bottom":2}},
         "Covers":{"TotalBlocks":1,"CoverBlock":[{"PreviewBlend":false}]}}])")));
    EXPECT_TRUE(m_config.submissions.empty());

    // Without "VideoIn" nothing names the channels, and the read still works.
    m_config.tables.erase("VideoIn");
    table = Json::Value();
    ASSERT_EQ(m_processor.Cfg2Table(table, 0, 2), 1);
    EXPECT_FALSE(table[0].isMember("Chn"));
    EXPECT_EQ(m_processor.Cfg2Table(table, 2, 2), 0) << "beyond the channels";
}

TEST_F(CfgEncodeProcessorTest, WritingConvertsEachTableAndSubmitsIt)
{
    const std::map<std::string, Json::Value> stored = m_config.tables;
    Json::Value table = parse(R"([
        {"Chn":2,"Name":"door","Audio":{"Format":"G711A"},
         "MainFormat":[{"AudioEn":false,"VideoEn":false,"Video":{"FPS":-4,"BitRate":1024,"Width":"x"}}],
         "ExtraFormat":[{"Video":{"FPS":25.0}}],
         "Covers":{"TotalBlocks":1,"CoverBlock":[{"Color":{"Red":255}}]},
         "VideoColor":{"Hue":7}},
        {"Chn":1000000000,"Name":"far","MainFormat":[{"AudioEn":true}],
         "ChnTitle":{"Rect":{"Left":5}},
         "Covers":{"TotalBlocks":3,"CoverBlock":[{},{}]}}])");
    ASSERT_EQ(m_processor.Table2Cfg(table, 0, 2), 1);
    ASSERT_EQ(m_config.submissions.size(), 4u);
    for (const auto& s : m_config.submissions) {
        EXPECT_EQ(s.caller, 0) << s.name;
        EXPECT_EQ(s.flags, 0x100) << s.name;
    }

    // "Chn" 2 names channel 2; a channel the device lacks names nothing.
    EXPECT_EQ(text(m_config.submitted("VideoIn")), text(parse(R"([{"Name":"desk"},{"Name":"door"}])")));

    Json::Value encode = stored.at("Encode");
    Json::Value& main = encode[0]["MainFormat"][0];
    main["AudioEnable"] = false;         // "VideoEn" is not written back
    main["Audio"]["Compression"] = "G.711A";
    main["Video"]["FPS"] = 0.25;
    main["Video"]["BitRate"] = 1024;
    encode[0]["ExtraFormat"][0]["Audio"]["Compression"] = "G.711A";  // a real rate is refused
    encode[1]["MainFormat"][0]["AudioEnable"] = true;  // no format named: its compression stays
    EXPECT_EQ(text(m_config.submitted("Encode")), text(encode));

    Json::Value widget = stored.at("VideoWidget");
    widget[0]["Covers"][0]["FrontColor"][0] = 255;
    widget[1]["ChannelTitle"]["Rect"][0] = 5;  // more blocks than given: channel 2's covers stay
    EXPECT_EQ(text(m_config.submitted("VideoWidget")), text(widget));

    Json::Value colour = stored.at("VideoColor");
    colour[0][0]["Hue"] = 7;
    EXPECT_EQ(text(m_config.submitted("VideoColor")), text(colour));
}

TEST_F(CfgEncodeProcessorTest, SingleObjectsLandOnChannelOneAndRefusalsStopTheRest)
{
    Json::Value single = parse(R"({"VideoColor":{"Brightness":1}})");
    ASSERT_EQ(m_processor.Table2Cfg(single, 1, 2), 1);
    EXPECT_EQ(m_config.submitted("VideoColor")[0][0]["Brightness"], 1);

    m_config.submissions.clear();
    m_config.refused.insert("Encode");
    Json::Value table = parse(R"([{"VideoColor":{"Brightness":2}}])");
    EXPECT_EQ(m_processor.Table2Cfg(table, 0, 2), 0);
    ASSERT_EQ(m_config.submissions.size(), 2u);
    EXPECT_EQ(m_config.submissions[0].name, "VideoIn");
    EXPECT_EQ(m_config.submissions[1].name, "Encode");
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
