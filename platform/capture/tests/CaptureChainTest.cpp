// The three platform layers together, as the capture path uses them: a
// solid screen grabbed, converted and encoded comes out of ffmpeg in its
// own colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/capture/Desktop.h"
#include "platform/capture/tests/TestDisplay.h"
#include "platform/h264_enc/H264Enc.h"
#include "platform/h264_enc/tests/MediaTools.h"
#include "platform/swscale/Scale.h"

namespace vl_test_CaptureChainTest {

namespace {

struct Case {
    const char* colour;
    int r, g, b;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.colour;
}

class CaptureChain : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(CaptureChain, SolidScreenDecodesInItsColour)
{
    const Case c = GetParam();
    VlTest::CTestXServer server("320x240x24");
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(server.solid(c.colour));
    Zolva::Platform::CDesktop desktop(server.display().c_str());

    const int w = 160, h = 120;
    std::vector<uint8_t> bgr(size_t(w) * h * 3);
    std::vector<uint8_t> pic(size_t(w) * h * 3 / 2);
    const size_t luma = size_t(w) * h;
    const ScaleOpenParam sp{w, h, w, w, h, w, SCALE_SRC_BGR24, SCALE_DST_YV12, 0, 0};
    SCALE_HANDLE scale = SCALE_open(&sp);
    ASSERT_NE(scale, nullptr);
    EncOpenParam ep{};
    ep.width = w;
    ep.height = h;
    ep.bitrate = 2048;
    ep.frameRate = 25;
    ep.keyInterval = 25;
    ep.rateControl = 2;
    ep.profile = 2;
    ep.level = -1;
    ep.speed = 2;
    X264_ENC_HANDLE enc = X264_Enc_Open(&ep);
    ASSERT_NE(enc, nullptr);

    std::vector<uint8_t> stream;
    std::vector<uint8_t> out(luma * 3 / 4);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(desktop.grab(desktop.rootWindow(), 40, 30, w, h, bgr.data(), size_t(w) * 3));
        ScalePicture src{{bgr.data(), nullptr, nullptr, nullptr}, {w * 3, 0, 0, 0}};
        ScalePicture dst{{pic.data(), pic.data() + luma * 5 / 4, pic.data() + luma, nullptr}, {w, w / 2, w / 2, 0}};
        ASSERT_EQ(SCALE_start(scale, &src, &dst), 0);
        EncInput in{};
        in.planes[0] = pic.data();
        in.planes[1] = pic.data() + luma;
        in.planes[2] = pic.data() + luma * 5 / 4;
        EncOutput o{0, out.data(), 0, 0};
        const int n = X264_Enc_Start(enc, &in, &o);
        ASSERT_GT(n, 0);
        stream.insert(stream.end(), out.begin(), out.begin() + n);
    }
    X264_Enc_Close(enc);
    SCALE_close(scale);

    VlTest::CTempDir dir;
    ASSERT_TRUE(VlTest::writeFile(dir.file("chain.h264"), stream));
    const std::vector<uint8_t> rgb = VlTest::decodeH264ToRgb(dir.file("chain.h264"), dir.file("chain.rgb"));
    ASSERT_EQ(rgb.size(), size_t(w) * h * 3 * 5);
    for (size_t at : {size_t(0), (luma / 2 + w / 2) * 3, rgb.size() - 3}) {
        EXPECT_NEAR(rgb[at], c.r, 12) << c.colour;
        EXPECT_NEAR(rgb[at + 1], c.g, 12) << c.colour;
        EXPECT_NEAR(rgb[at + 2], c.b, 12) << c.colour;
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, CaptureChain,
                         ::testing::Values(Case{"red", 255, 0, 0}, Case{"green", 0, 255, 0}, Case{"blue", 0, 0, 255},
                                           Case{"#FFA040", 255, 160, 64}),
                         [](const auto& info) {
                             std::string n = info.param.colour;
                             return n[0] == '#' ? std::string("orange") : n;
                         });

} // namespace vl_test_CaptureChainTest
