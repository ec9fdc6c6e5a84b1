// The "DspEncodeCap" processor: the encoder's capabilities in the older
// mask and list layout, asked for the stored "Encode" entry of the channel.
#include <string>

#include <gtest/gtest.h>

#include "dvrip/src/compact/f5compact/f5configs/CfgDspEncodeCapProcessor.h"
#include "dvrip/src/compact/tests/F5TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_CfgDspEncodeCapProcessorTest {

class CfgDspEncodeCapProcessorTest : public DVRIPTest::F5Fixture {
protected:
    void SetUp() override
    {
        F5Fixture::SetUp();
        recordSubmissions().tables["Encode"] = parse(R"([{"MainFormat":[{"Video":{"Width":1}}]},{"Other":2}])");
    }

    // The F5 table for capabilities of one channel element.
    Json::Value read(const std::string& element, int index = 0)
    {
        addEncoder(parse("[" + element + "]"));
        Json::Value table;
        EXPECT_EQ(m_processor.Cfg2Table(table, index, 20), 1) << element;
        return table;
    }

    static Json::Value repeat(int n, const Json::Value& v)
    {
        Json::Value list(Json::arrayValue);
        for (int i = 0; i < n; ++i)
            list.append(v);
        return list;
    }

    CfgDspEncodeCapProcessor m_processor{20};
};

TEST_F(CfgDspEncodeCapProcessorTest, MainStreamSizesAndModes)
{
    Json::Value entry = read(R"({"MainFormat":[{"Video":{"ResolutionTypes":["D1","CIF","XYZ",7],
                                 "CompressionTypes":["H.264","MJPG","VP8"],"FPSMax":25}}]})");
    EXPECT_EQ(text(entry["ImageSize"]), text(parse("[0,3]")));
    EXPECT_EQ(entry["ImageSizeMask"], 9u);
    EXPECT_EQ(entry["EncodeModeMask"], (1u << 7) | (1u << 5));
    EXPECT_EQ(entry["StreamCap"], 1u);
    EXPECT_EQ(entry["Chn"], 0u);
    EXPECT_EQ(entry["VideoStandardMask"], 0u) << "the product definition lists no standards";
    EXPECT_EQ(entry["Resolution"], repeat(32, 25));
    EXPECT_EQ(entry["MaxFrameOfImageSize"], repeat(32, 25));
    EXPECT_EQ(entry["ResolutionNum"], 32);
    EXPECT_FALSE(entry.isMember("Resolution_1"));
    // Without an extra stream its size lists are empty masks.
    EXPECT_EQ(entry["ImageSizeMask_Assi"], repeat(32, 0u));
    EXPECT_FALSE(entry.isMember("ImageSize_Assi"));

    // The encoder is asked for the channel's stored entry, no stream named.
    ASSERT_EQ(m_encode.queries.size(), 1u);
    EXPECT_EQ(m_encode.queries[0].channel, 0);
    EXPECT_EQ(m_encode.queries[0].stream, -1);
    EXPECT_EQ(text(m_encode.queries[0].configs), text(parse(R"([{"MainFormat":[{"Video":{"Width":1}}]}])")));
}

TEST_F(CfgDspEncodeCapProcessorTest, ResolutionNumbersFrom32OnLengthenTheLists)
{
    Json::Value entry = read(R"({"MainFormat":[{"Video":{"ResolutionTypes":["WVGA","QVGA"],
                                                         "ResolutionFPSMax":[30,20]}}]})");
    EXPECT_EQ(text(entry["ImageSize"]), text(parse("[36,6]")));
    EXPECT_EQ(entry["ImageSizeMask"], (1u << 4) | (1u << 6));
    ASSERT_EQ(entry["Resolution"].size(), 37u);
    EXPECT_EQ(entry["Resolution"][36], 30);
    EXPECT_EQ(entry["Resolution"][6], 20);
    EXPECT_EQ(entry["Resolution"][0], 0);
    EXPECT_EQ(entry["MaxFrameOfImageSize"][36], 30);
    EXPECT_TRUE(entry["MaxFrameOfImageSize"][0].isNull());
}

TEST_F(CfgDspEncodeCapProcessorTest, ExtraStreams)
{
    Json::Value entry = read(R"({"MainFormat":[{"Video":{"ResolutionTypes":["D1","CIF"],"ResolutionFPSMax":[25,25]}}],
        "ExtraFormat":[{"Video":{"ResolutionTypes":["CIF","QCIF"],"ResolutionFPSMax":[15,30]}},{},{},{},{}],
        "SnapFormat":[]})");
    EXPECT_EQ(entry["StreamCap"], 31u);
    EXPECT_EQ(entry["ImageSize_Assi"], repeat(32, parse("[3,4]")));
    EXPECT_EQ(entry["ImageSizeMask_Assi"], repeat(32, 24u));
    EXPECT_EQ(entry["Resolution"][3], 25);
    EXPECT_EQ(entry["Resolution_1"][3], 15);
    EXPECT_EQ(entry["ResolutionNum_1"], 32);
    // The extra stream is converted second: its maximum is what shows.
    EXPECT_EQ(entry["MaxFrameOfImageSize"][3], 15);
    EXPECT_EQ(entry["MaxFrameOfImageSize"][0], 25);
    EXPECT_EQ(entry["MaxFrameOfImageSize"][4], 30);

    entry = read(R"({"ExtraFormat":[{},{},{},{},{}]})");
    EXPECT_EQ(entry["StreamCap"], 14u);
    // Rates one element short leave the stream's list at zero.
    entry = read(R"({"MainFormat":[{"Video":{"ResolutionTypes":["D1","CIF"],"ResolutionFPSMax":[25]}}]})");
    EXPECT_EQ(entry["Resolution"], repeat(32, 0));
    EXPECT_FALSE(entry.isMember("MaxFrameOfImageSize"));
}

TEST_F(CfgDspEncodeCapProcessorTest, OneElementIsAnEntryTwoAreAList)
{
    addEncoder(parse(R"([{"SnapFormat":[]},{"MainFormat":[]}])"));
    Json::Value table;
    ASSERT_EQ(m_processor.Cfg2Table(table, 1, 20), 1);
    ASSERT_TRUE(table.isArray());
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0]["Chn"], 0u);
    EXPECT_EQ(table[0]["StreamCap"], 16u);
    EXPECT_EQ(table[1]["Chn"], 1u);
    EXPECT_EQ(table[1]["StreamCap"], 1u);
    EXPECT_EQ(m_encode.queries.back().channel, 1);

    struct Case {
        const char* caps;
        const char* stored;
        int result;
    } cases[] = {
        {R"({"a":1})", R"([{},{}])", 0},    // not a list of elements
        {"null", R"([{},{}])", 0},          // no answer
        {"[]", R"([{}])", 0},               // no entry for the channel
        {"[]", "null", 0},                  // "Encode" not stored
        {"[]", R"([{},{}])", 1},            // no elements: an empty list
    };
    for (const Case& c : cases) {
        addEncoder(parse(c.caps));
        m_config.tables["Encode"] = parse(c.stored);
        table = Json::Value();
        EXPECT_EQ(m_processor.Cfg2Table(table, 1, 20), c.result) << c.caps << " " << c.stored;
    }
    m_encodeFactory.reset();
    EXPECT_EQ(m_processor.Cfg2Table(table, 1, 20), 0) << "no encoder";
    EXPECT_EQ(m_processor.Table2Cfg(table, 1, 20), 0);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
