// The capture-size table and its look-ups, with the configured video
// standard read from the store.
#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/config/CaptureSize.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_CaptureSizeTest {

TEST(CaptureSize, TableRowsPerStandard)
{
    // The first and last code of every row of sizes, and every code whose
    // size depends on the standard: a shifted or missing entry moves one.
    struct Case {
        int code;
        int pal[2];
        int ntsc[2];
    } cases[] = {
        {0, {704, 576}, {704, 480}},     {1, {352, 576}, {352, 480}},     {2, {704, 288}, {704, 240}},
        {3, {352, 288}, {352, 240}},     {4, {176, 144}, {176, 120}},     {5, {640, 480}, {640, 480}},
        {12, {1280, 1024}, {1280, 1024}}, {13, {1600, 1024}, {1600, 1024}}, {20, {1872, 1408}, {1872, 1408}},
        {21, {3744, 1408}, {3744, 1408}}, {27, {2560, 1920}, {2560, 1920}}, {28, {960, 576}, {960, 480}},
        {29, {960, 720}, {960, 720}},     {36, {800, 480}, {800, 480}},     {37, {3840, 2160}, {3840, 2160}},
        {44, {2880, 2160}, {2880, 2160}}, {45, {640, 360}, {640, 360}},     {52, {2048, 1520}, {2048, 1520}},
        {53, {2592, 2592}, {2592, 2592}}, {60, {960, 540}, {960, 540}},     {61, {800, 448}, {800, 448}},
        {68, {512, 512}, {512, 512}},     {69, {576, 576}, {576, 576}},     {76, {768, 768}, {768, 768}},
        {77, {960, 480}, {960, 480}},     {84, {1280, 480}, {1280, 480}},   {85, {1440, 360}, {1440, 360}},
        {92, {2304, 576}, {2304, 576}},   {93, {2304, 1152}, {2304, 1152}}, {100, {4608, 1152}, {4608, 1152}},
        {101, {4864, 1216}, {4864, 1216}}, {108, {2560, 520}, {2560, 520}}, {109, {1024, 208}, {1024, 208}},
        {116, {1920, 832}, {1920, 832}},  {117, {1280, 560}, {1280, 560}},  {124, {704, 288}, {704, 288}},
        {125, {1408, 576}, {1408, 576}},  {132, {1088, 1088}, {1088, 1088}}, {133, {4096, 2776}, {4096, 2776}},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        ASSERT_TRUE(getCaptureSize(c.code, 0, w, h)) << c.code;
        EXPECT_EQ(w, c.pal[0]) << c.code;
        EXPECT_EQ(h, c.pal[1]) << c.code;
        ASSERT_TRUE(getCaptureSize(c.code, 1, w, h)) << c.code;
        EXPECT_EQ(w, c.ntsc[0]) << c.code;
        EXPECT_EQ(h, c.ntsc[1]) << c.code;
        ASSERT_TRUE(getCaptureSize(c.code, 2, w, h)) << c.code;
        EXPECT_EQ(w, c.pal[0]) << c.code;
        EXPECT_EQ(h, c.pal[1]) << c.code;
    }
    // Outside the table the outputs stay as they were.
    for (auto [code, standard] : {std::pair{134, 0}, {-1, 0}, {255, 1}, {0, 3}, {0, -1}}) {
        int w = 7, h = 9;
        EXPECT_FALSE(getCaptureSize(code, standard, w, h)) << code << "/" << standard;
        EXPECT_EQ(w, 7);
        EXPECT_EQ(h, 9);
    }
}

TEST(CaptureSize, SearchBySize)
{
    struct Case {
        int width, height, code;
    } cases[] = {
        {1920, 1080, 18}, {1366, 768, -1}, {704, 576, 0},
        {704, 480, 0},    // found in the NTSC sizes
        {480, 480, 7},    // also 66: the first wins
        {704, 288, 2},    // also 124
        {960, 480, 77},   // PAL's 77 before NTSC's 28
        {4096, 2776, 133}, {0, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getCaptureSizeByResolution(c.width, c.height), c.code) << c.width << "x" << c.height;
        int code = -5;
        EXPECT_EQ(findCaptureSize(c.width, c.height, code), c.code >= 0);
        EXPECT_EQ(code, c.code >= 0 ? c.code : -5);
    }
}

TEST(CaptureSize, ConfiguredStandard)
{
    ConfigTest::CSpyStore store;
    CaptureSize size{1, 1};
    struct Case {
        Json::Value standard;
        int height;  // of code 0
    } cases[] = {{"PAL", 576}, {"NTSC", 480}, {"SECAM", 576}, {"ntsc", 576}, {Json::Value(1), 576}, {Json::Value(), 576}};
    for (const Case& c : cases) {
        store.spy.tables["VideoStandard"] = c.standard;
        ASSERT_EQ(getResolutionByCaptureSize(&size, 0), 0);
        EXPECT_EQ(size.width, 704);
        EXPECT_EQ(size.height, c.height) << c.standard.toStyledString();
    }
    store.spy.refused.insert("VideoStandard");
    ASSERT_EQ(getResolutionByCaptureSize(&size, 4), 0);
    EXPECT_EQ(size.height, 144);

    store.spy.tables["VideoStandard"] = "NTSC";
    store.spy.refused.clear();
    size = {1, 1};
    for (int code : {134, 136, 137, 255, -1})
        EXPECT_EQ(getResolutionByCaptureSize(&size, code), -1) << code;
    EXPECT_EQ(size.width, 1);
    EXPECT_EQ(getResolutionByCaptureSize(nullptr, 0), -1);
    // 704 x 480 is found under NTSC, and PAL gives it back as 704 x 576.
    store.spy.tables["VideoStandard"] = "PAL";
    ASSERT_EQ(getResolutionByCaptureSize(&size, getCaptureSizeByResolution(704, 480)), 0);
    EXPECT_EQ(size.height, 576);
}

TEST(CaptureSize, SupportComparesAreas)
{
    ConfigTest::CSpyStore store;
    store.spy.tables["VideoStandard"] = "PAL";
    struct Case {
        int maxWidth, maxHeight, code;
        bool supported;
    } cases[] = {
        {1920, 1080, 17, true}, {1280, 720, 18, false}, {1080, 1920, 18, true}, {1920, 1080, 18, true},
        {704, 480, 0, false},   {1920, 1080, 134, false}, {1920, 1080, -1, false},
        // Maxima whose product leaves 32 bits.
        {65536, 65536, 133, true}, {-65536, 65536, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isCaptureSizeSupported(c.maxWidth, c.maxHeight, c.code), c.supported)
            << c.maxWidth << "x" << c.maxHeight << " code " << c.code;
    store.spy.tables["VideoStandard"] = "NTSC";
    EXPECT_TRUE(isCaptureSizeSupported(704, 480, 0));
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
