#include "platform/h264_enc/H264Enc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/h264_enc/tests/MediaTools.h"

namespace vl_test_H264EncTest {

namespace {

EncOpenParam openParam(int width, int height, int fps, int keyInterval)
{
    // The words the capture path passes.
    EncOpenParam p{};
    p.width = width;
    p.height = height;
    p.bitrate = 2048;
    p.frameRate = fps;
    p.keyInterval = keyInterval;
    p.rateControl = 2;
    p.threads = 4;
    p.profile = 2;
    p.reopen = 0;
    p.level = -1;
    p.speed = 2;
    return p;
}

// A solid I420 picture.
std::vector<uint8_t> solidI420(int width, int height, uint8_t y, uint8_t cb, uint8_t cr)
{
    std::vector<uint8_t> pic(size_t(width) * height * 3 / 2);
    const size_t luma = size_t(width) * height;
    std::fill(pic.begin(), pic.begin() + luma, y);
    std::fill(pic.begin() + luma, pic.begin() + luma * 5 / 4, cb);
    std::fill(pic.begin() + luma * 5 / 4, pic.end(), cr);
    return pic;
}

int encode(X264_ENC_HANDLE h, std::vector<uint8_t>& pic, int width, int height, std::vector<uint8_t>& out,
           int capacity = 0)
{
    const size_t luma = size_t(width) * height;
    EncInput in{};
    in.planes[0] = pic.data();
    in.planes[1] = pic.data() + luma;
    in.planes[2] = pic.data() + luma * 5 / 4;
    std::vector<uint8_t> buf(luma * 3 / 4 + 64);
    EncOutput o{};
    o.buffer = buf.data();
    o.capacity = capacity;
    const int rc = X264_Enc_Start(h, &in, &o);
    if (rc > 0) {
        EXPECT_EQ(rc, o.length);
        out.insert(out.end(), buf.begin(), buf.begin() + o.length);
    }
    return rc;
}

// NAL unit types in Annex B order.
std::vector<int> nalTypes(const std::vector<uint8_t>& au)
{
    std::vector<int> types;
    for (size_t i = 0; i + 3 < au.size(); ++i)
        if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1) {
            types.push_back(au[i + 3] & 0x1F);
            i += 3;
        }
    return types;
}

} // namespace

TEST(H264Enc, StreamReadByFfprobeAndColoursDecodeRight)
{
    const int width = 320, height = 240, fps = 15, count = 20;
    const EncOpenParam hParam = openParam(width, height, fps, 0);
    X264_ENC_HANDLE h = X264_Enc_Open(&hParam);
    ASSERT_NE(h, nullptr);
    // BT.601 studio range: red, then green.
    auto red = solidI420(width, height, 81, 90, 240);
    auto green = solidI420(width, height, 145, 54, 34);
    std::vector<uint8_t> stream;
    std::vector<int> firstTypes;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> au;
        ASSERT_GT(encode(h, i < count / 2 ? red : green, width, height, au), 0) << "picture " << i;
        if (i == 0)
            firstTypes = nalTypes(au);
        stream.insert(stream.end(), au.begin(), au.end());
    }
    X264_Enc_Close(h);
    // SPS and PPS lead the first access unit, then an IDR slice.
    ASSERT_GE(firstTypes.size(), 3u);
    EXPECT_EQ(firstTypes[0], 7);
    EXPECT_EQ(firstTypes[1], 8);
    EXPECT_EQ(firstTypes.back(), 5);

    VlTest::CTempDir dir;
    ASSERT_TRUE(VlTest::writeFile(dir.file("out.h264"), stream));
    const VlTest::ProbeResult probe = VlTest::probeH264(dir.file("out.h264"));
    EXPECT_EQ(probe.stream.at("codec_name"), "h264");
    EXPECT_EQ(probe.stream.at("width"), "320");
    EXPECT_EQ(probe.stream.at("height"), "240");
    EXPECT_EQ(probe.stream.at("r_frame_rate"), "15/1");
    EXPECT_EQ(probe.stream.at("has_b_frames"), "0");
    ASSERT_EQ(probe.frames.size(), size_t(count)); // one access unit per picture
    EXPECT_EQ(probe.frames[0].at("key_frame"), "1");
    EXPECT_EQ(probe.frames[0].at("pict_type"), "I");
    EXPECT_EQ(probe.frames[fps].at("key_frame"), "1"); // one key frame per second
    for (const auto& f : probe.frames)
        EXPECT_NE(f.at("pict_type"), "B");

    const std::vector<uint8_t> rgb = VlTest::decodeH264ToRgb(dir.file("out.h264"), dir.file("out.rgb"));
    const size_t frameBytes = size_t(width) * height * 3;
    ASSERT_EQ(rgb.size(), frameBytes * count);
    auto near = [](int a, int b) { return std::abs(a - b) <= 12; };
    const size_t mid = (size_t(height / 2) * width + width / 2) * 3;
    const size_t r0 = frameBytes * 2 + mid;            // a red picture
    const size_t g0 = frameBytes * (count - 1) + mid;  // a green one
    EXPECT_TRUE(near(rgb[r0], 255) && near(rgb[r0 + 1], 0) && near(rgb[r0 + 2], 0))
        << int(rgb[r0]) << "," << int(rgb[r0 + 1]) << "," << int(rgb[r0 + 2]);
    EXPECT_TRUE(near(rgb[g0], 0) && near(rgb[g0 + 1], 255) && near(rgb[g0 + 2], 0))
        << int(rgb[g0]) << "," << int(rgb[g0 + 1]) << "," << int(rgb[g0 + 2]);
}

TEST(H264Enc, KeyFramesCarryParameterSets)
{
    const int width = 64, height = 48;
    const EncOpenParam hParam = openParam(width, height, 25, 4);
    X264_ENC_HANDLE h = X264_Enc_Open(&hParam);
    ASSERT_NE(h, nullptr);
    auto pic = solidI420(width, height, 100, 128, 128);
    for (int i = 0; i < 9; ++i) {
        std::vector<uint8_t> au;
        // Some motion, so that P-frames are not empty.
        pic[size_t(i) * 7] = static_cast<uint8_t>(i * 20);
        ASSERT_GT(encode(h, pic, width, height, au), 0);
        const std::vector<int> types = nalTypes(au);
        ASSERT_FALSE(types.empty());
        if (i % 4 == 0) {
            EXPECT_EQ(types[0], 7) << "picture " << i;
            EXPECT_EQ(types.back(), 5) << "picture " << i;
        } else {
            EXPECT_EQ(types.back(), 1) << "picture " << i;
        }
    }
    X264_Enc_Close(h);
}

TEST(H264Enc, OverflowFailsAndTheNextPictureIsAKeyFrame)
{
    const int width = 64, height = 48;
    const EncOpenParam hParam = openParam(width, height, 25, 250);
    X264_ENC_HANDLE h = X264_Enc_Open(&hParam);
    ASSERT_NE(h, nullptr);
    auto pic = solidI420(width, height, 100, 128, 128);
    std::vector<uint8_t> au;
    ASSERT_GT(encode(h, pic, width, height, au), 0);
    au.clear();
    EXPECT_EQ(encode(h, pic, width, height, au, 4), -2); // 4 bytes cannot hold a frame
    EXPECT_TRUE(au.empty());
    ASSERT_GT(encode(h, pic, width, height, au), 0);
    const std::vector<int> types = nalTypes(au);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types[0], 7);
    EXPECT_EQ(types.back(), 5);
    X264_Enc_Close(h);

    // A tiny picture: its first access unit does not fit W × H × 3 / 4 bytes
    // and is refused rather than written past the buffer.
    const EncOpenParam tinyParam = openParam(8, 8, 25, 0);
    X264_ENC_HANDLE tiny = X264_Enc_Open(&tinyParam);
    ASSERT_NE(tiny, nullptr);
    auto small = solidI420(8, 8, 100, 128, 128);
    au.clear();
    EXPECT_EQ(encode(tiny, small, 8, 8, au), -2);
    X264_Enc_Close(tiny);
}

TEST(H264Enc, RefusedParametersAndDefaults)
{
    struct Case {
        int width, height, bFrames, rateControl;
        bool opens;
    } cases[] = {
        {320, 240, 0, 2, true},   {321, 240, 0, 2, false}, {320, 241, 0, 2, false}, {0, 240, 0, 2, false},
        {-2, 240, 0, 2, false},   {32768, 240, 0, 2, false}, {320, 240, 2, 2, false}, {320, 240, 0, 1, false},
    };
    for (const Case& c : cases) {
        EncOpenParam p = openParam(c.width, c.height, 25, 0);
        p.bFrames = c.bFrames;
        p.rateControl = c.rateControl;
        X264_ENC_HANDLE h = X264_Enc_Open(&p);
        EXPECT_EQ(h != nullptr, c.opens) << c.width << "x" << c.height;
        X264_Enc_Close(h);
    }
    EXPECT_EQ(X264_Enc_Open(nullptr), nullptr);
    X264_Enc_Close(nullptr);

    // A frame rate of 0 or less encodes at 25.
    EncOpenParam p = openParam(64, 48, 0, 0);
    p.frameRate = -3;
    X264_ENC_HANDLE h = X264_Enc_Open(&p);
    ASSERT_NE(h, nullptr);
    auto pic = solidI420(64, 48, 100, 128, 128);
    std::vector<uint8_t> stream;
    for (int i = 0; i < 3; ++i)
        ASSERT_GT(encode(h, pic, 64, 48, stream), 0);

    // Bad encode arguments.
    EncInput in{};
    std::vector<uint8_t> buf(4096);
    EncOutput out{0, buf.data(), 0, 0};
    EXPECT_EQ(X264_Enc_Start(h, &in, &out), -1); // no planes
    EXPECT_EQ(X264_Enc_Start(nullptr, &in, &out), -1);
    in.planes[0] = pic.data();
    in.planes[1] = pic.data() + 64 * 48;
    in.planes[2] = pic.data() + 64 * 48 * 5 / 4;
    in.lineSizes[0] = 10; // shorter than a row
    EXPECT_EQ(X264_Enc_Start(h, &in, &out), -1);
    X264_Enc_Close(h);

    VlTest::CTempDir dir;
    ASSERT_TRUE(VlTest::writeFile(dir.file("fps.h264"), stream));
    EXPECT_EQ(VlTest::probeH264(dir.file("fps.h264")).stream["r_frame_rate"], "25/1");
}

} // namespace vl_test_H264EncTest
