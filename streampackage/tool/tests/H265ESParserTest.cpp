// The hvcC reader of H.265 sequence parameter sets, on hand-made SPS (the
// parameter sets of real libx265 streams are checked against ffprobe in the
// MP4 writer's ffmpeg test).
#include "streampackage/tool/H265ESParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "mediaparser/tests/BitWriter.h"
#include "streampackage/tests/WriterTestSupport.h"

namespace vl_test_tool_H265ESParserTest {

using namespace Zolva::StreamPackage;

namespace {

using Bytes = std::vector<uint8_t>;

struct SpsShape {
    int subLayers = 0;            // sps_max_sub_layers_minus1
    bool subProfile = false;      // every sub-layer's profile and level flags
    bool subLevel = false;
    uint8_t profile = 0x01;       // Main
    uint32_t compatibility = 0x60000000;
    uint16_t constraints[3] = {0x9000, 0, 0};
    uint8_t level = 120;
    uint32_t chroma = 1;
    bool separatePlanes = false;  // written only for chroma 3
    bool window = false;
    uint32_t lumaDepth = 0;
    uint32_t chromaDepth = 0;
};

// An escaped SPS NAL unit from its 2-byte header on, with the fields after
// the bit depths that a real one carries.
Bytes makeSps(const SpsShape& s, int nalType = 33)
{
    BitWriter w;
    w.bit(0);
    w.bits(uint64_t(nalType), 6);
    w.bits(0, 6);
    w.bits(1, 3);
    w.bits(0, 4);
    w.bits(uint64_t(s.subLayers), 3);
    w.bit(1);
    w.bits(s.profile, 8);
    w.bits(s.compatibility, 32);
    for (uint16_t c : s.constraints) {
        w.bits(c, 16);
    }
    w.bits(s.level, 8);
    for (int i = 0; i < s.subLayers; ++i) {
        w.bit(s.subProfile);
        w.bit(s.subLevel);
    }
    if (s.subLayers > 0) {
        for (int i = s.subLayers; i < 8; ++i) {
            w.bits(0, 2);
        }
    }
    for (int i = 0; i < s.subLayers; ++i) {
        if (s.subProfile) {
            // All ones, so that a reader off by a bit reads nonsense after it.
            w.bits(0xFFFFFFFFFFull, 40);
            w.bits(0xFFFFFFFFFFull, 40);
            w.bits(0xFF, 8);
        }
        if (s.subLevel) {
            w.bits(0xFF, 8);
        }
    }
    w.ue(0);
    w.ue(s.chroma);
    if (s.chroma == 3) {
        w.bit(s.separatePlanes);
    }
    w.ue(1920);
    w.ue(1080);
    w.bit(s.window);
    if (s.window) {
        w.ue(0);
        w.ue(0);
        w.ue(0);
        w.ue(4);
    }
    w.ue(s.lumaDepth);
    w.ue(s.chromaDepth);
    w.ue(4);  // log2_max_pic_order_cnt_lsb_minus4
    w.bit(1);
    w.trailing();
    return BitWriter::escape(w.bytes());
}

int parse(const Bytes& sps, HvcCProfile& out)
{
    return CH265ESParser::parseSPSForHvcC(sps.data(), int32_t(sps.size()), out);
}

}  // namespace

TEST(H265SpsForHvcC, ReadsProfileChromaAndDepths)
{
    struct Case {
        const char* name;
        SpsShape shape;
        uint8_t chromaByte;
        uint8_t lumaByte;
        uint8_t chromaDepthByte;
    };
    SpsShape main1080;
    SpsShape windowed;
    windowed.window = true;
    SpsShape tenBit;
    tenBit.profile = 0x02;
    tenBit.compatibility = 0x20000000;
    tenBit.lumaDepth = 2;
    tenBit.chromaDepth = 2;
    SpsShape subLayers;
    subLayers.subLayers = 1;
    subLayers.subProfile = true;
    subLayers.subLevel = true;
    SpsShape sevenSubLayers = subLayers;
    sevenSubLayers.subLayers = 7;
    SpsShape yuv444;  // separate_colour_plane_flag sits before the picture size
    yuv444.profile = 0x04;
    yuv444.chroma = 3;
    yuv444.separatePlanes = true;
    yuv444.lumaDepth = 4;
    yuv444.chromaDepth = 4;
    SpsShape mono;
    mono.chroma = 0;
    mono.lumaDepth = 4;
    mono.chromaDepth = 7;
    const Case cases[] = {
        {"main 1080p", main1080, 0xFD, 0xF8, 0xF8},
        {"conformance window", windowed, 0xFD, 0xF8, 0xF8},
        {"10 bit", tenBit, 0xFD, 0xFA, 0xFA},
        {"one sub-layer with profile and level", subLayers, 0xFD, 0xF8, 0xF8},
        {"seven sub-layers", sevenSubLayers, 0xFD, 0xF8, 0xF8},
        {"4:4:4 with separate planes", yuv444, 0xFF, 0xFC, 0xFC},
        {"monochrome 12 bit", mono, 0xFC, 0xFC, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HvcCProfile p;
        ASSERT_EQ(parse(makeSps(c.shape), p), 0);
        EXPECT_EQ(p.profile, c.shape.profile);
        EXPECT_EQ(p.compatibility, c.shape.compatibility);
        EXPECT_EQ(p.constraints[0], c.shape.constraints[0]);
        EXPECT_EQ(p.constraints[1], 0);
        EXPECT_EQ(p.constraints[2], 0);
        EXPECT_EQ(p.level, c.shape.level);
        EXPECT_EQ(p.chromaFormat, c.chromaByte);
        EXPECT_EQ(p.lumaDepth, c.lumaByte);
        EXPECT_EQ(p.chromaDepth, c.chromaDepthByte);
    }
}

TEST(H265SpsForHvcC, EmulationPreventionIsNoField)
{
    // The zero constraint words after 0x9000 are escaped: 90 00 00 03 00 00 03 ...
    const Bytes sps = makeSps(SpsShape());
    const uint8_t escaped[] = {0x90, 0x00, 0x00, 0x03, 0x00};
    ASSERT_NE(std::search(sps.begin(), sps.end(), std::begin(escaped), std::end(escaped)), sps.end());
    HvcCProfile p;
    ASSERT_EQ(parse(sps, p), 0);
    EXPECT_EQ(p.constraints[0], 0x9000);
    EXPECT_EQ(p.constraints[1], 0);
    EXPECT_EQ(p.level, 120);
}

TEST(H265SpsForHvcC, RefusesWhatItCannotRead)
{
    const HvcCProfile defaults;
    auto untouched = [&](const HvcCProfile& p) {
        return p.profile == defaults.profile && p.compatibility == defaults.compatibility &&
               p.level == defaults.level && p.chromaFormat == defaults.chromaFormat &&
               p.lumaDepth == defaults.lumaDepth && p.chromaDepth == defaults.chromaDepth;
    };
    HvcCProfile p;
    EXPECT_EQ(CH265ESParser::parseSPSForHvcC(nullptr, 20, p), -1);
    const Bytes sps = makeSps(SpsShape());
    EXPECT_EQ(CH265ESParser::parseSPSForHvcC(sps.data(), 0, p), -1);
    EXPECT_EQ(CH265ESParser::parseSPSForHvcC(sps.data(), -5, p), -1);
    EXPECT_TRUE(untouched(p));

    {
        WriterTest::LogCapture log;
        EXPECT_EQ(parse(makeSps(SpsShape(), 32), p), -1);  // a VPS
        EXPECT_TRUE(log.contains("Error NAL type, need SPS!"));
    }
    EXPECT_EQ(parse(makeSps(SpsShape(), 34), p), -1);  // a PPS
    EXPECT_TRUE(untouched(p));

    // Out of the ranges the box holds: 16 bits needs a fourth bit.
    SpsShape wide;
    wide.lumaDepth = 8;
    EXPECT_EQ(parse(makeSps(wide), p), -1);
    SpsShape chroma;
    chroma.chroma = 4;
    EXPECT_EQ(parse(makeSps(chroma), p), -1);
    EXPECT_TRUE(untouched(p));

    // An Exp-Golomb prefix of 32 zero bits is no value.
    BitWriter w;
    w.bits(0x4201, 16);
    w.bits(0x01, 8);  // vps id, sub-layers, nesting
    for (int i = 0; i < 12; ++i) {
        w.bits(0x11, 8);  // profile_tier_level without zeros
    }
    w.bit(1);         // sps_seq_parameter_set_id 0
    w.bits(0, 32);    // chroma_format_idc with an endless prefix
    w.bits(0xFFFFFFFF, 32);
    EXPECT_EQ(parse(w.bytes(), p), -1);
    EXPECT_TRUE(untouched(p));
}

TEST(H265SpsForHvcC, TruncatedSpsNeverReadsPastItsBytes)
{
    // Every prefix either reads all fields, as the whole SPS does, or fails
    // and leaves the defaults.
    SpsShape shape;
    shape.subLayers = 2;
    shape.subProfile = true;
    shape.window = true;
    shape.lumaDepth = 2;
    shape.chromaDepth = 2;
    const Bytes sps = makeSps(shape);
    HvcCProfile whole;
    ASSERT_EQ(parse(sps, whole), 0);
    int read = 0;
    for (size_t n = 1; n <= sps.size(); ++n) {
        // An exact-size heap copy, so that the sanitizer sees any stray read.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[n]);
        std::memcpy(copy.get(), sps.data(), n);
        HvcCProfile p;
        const int r = CH265ESParser::parseSPSForHvcC(copy.get(), int32_t(n), p);
        if (r == 0) {
            ++read;
            EXPECT_EQ(p.lumaDepth, whole.lumaDepth) << n;
            EXPECT_EQ(p.chromaDepth, whole.chromaDepth) << n;
            EXPECT_EQ(p.level, whole.level) << n;
        } else {
            EXPECT_EQ(p.lumaDepth, 0xF8) << n;
            EXPECT_EQ(p.level, 0) << n;
        }
    }
    EXPECT_GT(read, 0);
    EXPECT_LT(read, int(sps.size()));

    // Random bytes behind an SPS header: answers, never a stray read.
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        const size_t n = 2 + random() % 300;
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[n]);
        bytes[0] = 0x42;
        bytes[1] = 0x01;
        for (size_t k = 2; k < n; ++k) {
            bytes[k] = uint8_t(random() % 4 == 0 ? 0 : random());
        }
        HvcCProfile p;
        if (CH265ESParser::parseSPSForHvcC(bytes.get(), int32_t(n), p) == 0) {
            EXPECT_GE(p.chromaFormat, 0xFC);
            EXPECT_GE(p.lumaDepth, 0xF8);
        }
    }
}

} // namespace vl_test_tool_H265ESParserTest
