#include "platform/swscale/Scale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace vl_test_ScaleTest {

namespace {

struct Colour {
    const char* name;
    uint8_t r, g, b;
    int y, cb, cr; // BT.601 studio range
};

const Colour colours[] = {
    {"red", 255, 0, 0, 81, 90, 240},     {"green", 0, 255, 0, 145, 54, 34}, {"blue", 0, 0, 255, 41, 240, 110},
    {"white", 255, 255, 255, 235, 128, 128}, {"black", 0, 0, 0, 16, 128, 128},
};

bool near(int a, int b)
{
    return std::abs(a - b) <= 2;
}

} // namespace

// The capture's call: BGR rows (24-bit, or 32-bit with an unused byte and
// padded rows, as the shared-memory grab hands them over) in, the chroma
// pointers handed over as (Y, Cr, Cb) so that memory holds Y, Cb, Cr: the
// encoder's I420.
TEST(Scale, SolidColoursLandInI420Order)
{
    const int w = 40, h = 30;
    struct Format {
        int32_t code;
        int bytes;
        int stride;
    } formats[] = {{SCALE_SRC_BGR24, 3, w * 3}, {SCALE_SRC_BGRA, 4, w * 4 + 16}};
    for (const Format& f : formats) {
        const ScaleOpenParam param{w, h, w, w, h, w, f.code, SCALE_DST_YV12, 0, 0};
        SCALE_HANDLE s = SCALE_open(&param);
        ASSERT_NE(s, nullptr);
        for (const Colour& c : colours) {
            std::vector<uint8_t> bgr(size_t(f.stride) * h, 0x5A);
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col) {
                    uint8_t* p = bgr.data() + size_t(row) * f.stride + size_t(col) * f.bytes;
                    p[0] = c.b;
                    p[1] = c.g;
                    p[2] = c.r;
                }
            std::vector<uint8_t> pic(size_t(w) * h * 3 / 2, 0xEE);
            const size_t luma = size_t(w) * h;
            ScalePicture src{{bgr.data(), nullptr, nullptr, nullptr}, {f.stride, 0, 0, 0}};
            ScalePicture dst{{pic.data(), pic.data() + luma * 5 / 4, pic.data() + luma, nullptr}, {w, w / 2, w / 2, 0}};
            ASSERT_EQ(SCALE_start(s, &src, &dst), 0);
            EXPECT_TRUE(near(pic[0], c.y)) << c.name << " Y " << int(pic[0]) << " format " << f.code;
            EXPECT_TRUE(near(pic[luma - 1], c.y)) << c.name << " format " << f.code;
            EXPECT_TRUE(near(pic[luma], c.cb)) << c.name << " Cb " << int(pic[luma]) << " format " << f.code;
            EXPECT_TRUE(near(pic[luma * 5 / 4], c.cr)) << c.name << " Cr " << int(pic[luma * 5 / 4]) << " format " << f.code;
            EXPECT_TRUE(near(pic.back(), c.cr)) << c.name << " format " << f.code;
        }
        SCALE_close(s);
    }
}

TEST(Scale, TopRowStaysOnTop)
{
    const int w = 16, h = 16;
    const ScaleOpenParam param{w, h, w, w, h, w, SCALE_SRC_BGR24, SCALE_DST_I420, 0, 0};
    SCALE_HANDLE s = SCALE_open(&param);
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> bgr(size_t(w) * h * 3, 0);
    std::fill(bgr.begin(), bgr.begin() + w * 3 * 4, 255); // the top four rows white
    std::vector<uint8_t> pic(size_t(w) * h * 3 / 2);
    ScalePicture src{{bgr.data(), nullptr, nullptr, nullptr}, {w * 3, 0, 0, 0}};
    ScalePicture dst{{pic.data(), pic.data() + w * h, pic.data() + w * h * 5 / 4, nullptr}, {w, w / 2, w / 2, 0}};
    ASSERT_EQ(SCALE_start(s, &src, &dst), 0);
    EXPECT_TRUE(near(pic[0], 235));
    EXPECT_TRUE(near(pic[size_t(w) * (h - 1)], 16));
    SCALE_close(s);
}

TEST(Scale, RefusedArguments)
{
    const ScaleOpenParam zero{0, 0, 0, 0, 0, 0, SCALE_SRC_BGR24, SCALE_DST_YV12, 0, 0};
    EXPECT_EQ(SCALE_open(&zero), nullptr);
    const ScaleOpenParam badFormat{16, 16, 16, 16, 16, 16, 9, SCALE_DST_YV12, 0, 0};
    EXPECT_EQ(SCALE_open(&badFormat), nullptr);
    const ScaleOpenParam badDst{16, 16, 16, 16, 16, 16, SCALE_SRC_BGR24, 7, 0, 0};
    EXPECT_EQ(SCALE_open(&badDst), nullptr);
    EXPECT_EQ(SCALE_open(nullptr), nullptr);
    SCALE_close(nullptr);

    const ScaleOpenParam ok{16, 16, 16, 16, 16, 16, SCALE_SRC_BGR24, SCALE_DST_YV12, 0, 0};
    SCALE_HANDLE s = SCALE_open(&ok);
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> bgr(16 * 16 * 3), pic(16 * 16 * 3 / 2);
    ScalePicture src{{bgr.data(), nullptr, nullptr, nullptr}, {16 * 3, 0, 0, 0}};
    ScalePicture dst{{pic.data(), pic.data() + 320, pic.data() + 256, nullptr}, {16, 8, 8, 0}};
    EXPECT_EQ(SCALE_start(nullptr, &src, &dst), -1);
    ScalePicture shortSrc = src;
    shortSrc.lineSizes[0] = 16 * 3 - 1;
    EXPECT_EQ(SCALE_start(s, &shortSrc, &dst), -1);
    ScalePicture noChroma = dst;
    noChroma.planes[2] = nullptr;
    EXPECT_EQ(SCALE_start(s, &src, &noChroma), -1);
    EXPECT_EQ(SCALE_start(s, &src, &dst), 0);
    SCALE_close(s);
}

} // namespace vl_test_ScaleTest
