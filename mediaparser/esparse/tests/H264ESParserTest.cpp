// H.264 parser on hand-built parameter sets and slices: cropping, VUI
// timing, inheritance of key-frame values, field structure, frame_num width,
// emulation prevention and the boundary tests.
#include <gtest/gtest.h>

#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/tests/BitWriter.h"

namespace vl_test_H264ESParserTest {

using namespace Zolva::StreamParser;

namespace {

struct Sps {
    int profile = 77;
    int level = 40;
    int widthMbs = 120;
    int heightMapUnits = 68;
    int frameMbsOnly = 1;
    int log2MaxFrameNumMinus4 = 0;
    int pocType = 0;
    int cropBottom = 0;
    bool vui = false;
    uint32_t unitsInTick = 0;
    uint32_t timeScale = 0;
    uint32_t spsId = 0;
};

std::vector<uint8_t> spsPayload(const Sps& s)
{
    BitWriter w;
    w.bits(uint32_t(s.profile), 8);
    w.bits(0, 8);
    w.bits(uint32_t(s.level), 8);
    w.ue(s.spsId);
    if (s.profile == 100) {
        w.ue(1); // 4:2:0
        w.ue(0);
        w.ue(0);
        w.bit(0);
        w.bit(0);
    }
    w.ue(uint32_t(s.log2MaxFrameNumMinus4));
    w.ue(uint32_t(s.pocType));
    if (s.pocType == 0)
        w.ue(2);
    w.ue(1);
    w.bit(0);
    w.ue(uint32_t(s.widthMbs - 1));
    w.ue(uint32_t(s.heightMapUnits - 1));
    w.bit(s.frameMbsOnly);
    if (!s.frameMbsOnly)
        w.bit(0);
    w.bit(1);
    w.bit(s.cropBottom != 0);
    if (s.cropBottom) {
        w.ue(0);
        w.ue(0);
        w.ue(0);
        w.ue(uint32_t(s.cropBottom));
    }
    w.bit(s.vui);
    if (s.vui) {
        w.bit(0);
        w.bit(0);
        w.bit(0);
        w.bit(0);
        w.bit(1);
        w.bits(s.unitsInTick, 32);
        w.bits(s.timeScale, 32);
        w.bit(1);
        w.bit(0); // nal_hrd
        w.bit(0); // vcl_hrd
        w.bit(0); // pic_struct_present
        w.bit(0); // bitstream_restriction
    }
    w.trailing();
    return w.bytes();
}

struct Slice {
    uint32_t firstMb = 0;
    uint32_t sliceType = 7;
    uint32_t frameNum = 0;
    int frameNumBits = 4;
    int field = -1; // -1: no field bits, 0: frame picture, 1: top field, 2: bottom field
};

std::vector<uint8_t> slicePayload(const Slice& s)
{
    BitWriter w;
    w.ue(s.firstMb);
    w.ue(s.sliceType);
    w.ue(0);
    w.bits(s.frameNum, s.frameNumBits);
    if (s.field == 0)
        w.bit(0);
    if (s.field > 0) {
        w.bit(1);
        w.bit(s.field == 2);
    }
    w.bits(0x5A5A5A, 24); // stands for the rest of the slice
    w.trailing();
    return w.bytes();
}

std::vector<uint8_t> pps()
{
    BitWriter w;
    w.ue(0);
    w.ue(0);
    w.bits(0x11, 8);
    w.trailing();
    return w.bytes();
}

std::vector<uint8_t> idrFrame(const Sps& s, Slice sl = {})
{
    std::vector<uint8_t> out;
    appendNal(out, {0x67}, spsPayload(s));
    appendNal(out, {0x68}, pps());
    sl.frameNumBits = s.log2MaxFrameNumMinus4 + 4;
    appendNal(out, {0x65}, slicePayload(sl));
    return out;
}

std::vector<uint8_t> sliceFrame(std::initializer_list<Slice> slices, uint8_t header = 0x41)
{
    std::vector<uint8_t> out;
    for (const Slice& s : slices)
        appendNal(out, {header}, slicePayload(s));
    return out;
}

SP_FRAME_INFO parse(CH264ESParser& p, const std::vector<uint8_t>& buf)
{
    SP_FRAME_INFO info{};
    EXPECT_EQ(p.ParseFrame(buf.data(), int(buf.size()), info), 0);
    return info;
}

} // namespace

TEST(H264ESParser, KeyFrameSizeAfterCroppingAndInheritanceByPFrames)
{
    CH264ESParser p;
    Sps sps;
    sps.cropBottom = 4;
    SP_FRAME_INFO idr = parse(p, idrFrame(sps));
    EXPECT_EQ(idr.framesubtype, 0);
    EXPECT_EQ(idr.width, 1920);
    EXPECT_EQ(idr.height, 1080);
    EXPECT_EQ(idr.rate, 25); // no VUI timing
    EXPECT_EQ(idr.picstructure, 3);

    SP_FRAME_INFO pf = parse(p, sliceFrame({{0, 5, 1}}));
    EXPECT_EQ(pf.framesubtype, 1);
    EXPECT_EQ(pf.width, 1920);
    EXPECT_EQ(pf.height, 1080);
    EXPECT_EQ(pf.rate, 25);
    EXPECT_EQ(pf.picstructure, 3);

    SP_FRAME_INFO bf = parse(p, sliceFrame({{0, 1, 2}}, 0x01));
    EXPECT_EQ(bf.framesubtype, 2);
    EXPECT_EQ(bf.width, 1920);
}

TEST(H264ESParser, FrameRateFromVuiTiming)
{
    struct Case {
        uint32_t units, scale;
        int rate;
    } cases[] = {{1, 50, 25}, {1001, 60000, 29}, {1, 120, 60}, {0, 50, 25}, {1, 1, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + "/" + std::to_string(c.scale));
        Sps s;
        s.vui = true;
        s.unitsInTick = c.units;
        s.timeScale = c.scale;
        std::vector<uint8_t> nal;
        appendNal(nal, {0x67}, spsPayload(s));
        CH264ESParser p;
        H264SpsInfo info;
        p.ParseSPS(nal.data(), int(nal.size()), info);
        EXPECT_EQ(info.rate, c.rate);
        EXPECT_EQ(info.width, 1920);
        EXPECT_EQ(info.height, 1088);
        EXPECT_EQ(info.interlaced, 0);
    }
}

TEST(H264ESParser, IFrameWithoutSpsUsesLastSpsAndParameterSetsAlone)
{
    CH264ESParser p;
    Sps sps;
    sps.widthMbs = 20;
    sps.heightMapUnits = 15;
    std::vector<uint8_t> headers;
    appendNal(headers, {0x67}, spsPayload(sps));
    appendNal(headers, {0x68}, pps());
    SP_FRAME_INFO only = parse(p, headers);
    EXPECT_EQ(only.framesubtype, 0);
    EXPECT_EQ(only.width, 320);
    EXPECT_EQ(only.height, 240);
    EXPECT_EQ(only.picstructure, 0);

    SP_FRAME_INFO i = parse(p, sliceFrame({{0, 7, 0}}, 0x65));
    EXPECT_EQ(i.framesubtype, 0);
    EXPECT_EQ(i.width, 320);
    EXPECT_EQ(i.height, 240);
    EXPECT_EQ(i.rate, 25);
    EXPECT_EQ(i.picstructure, 3);
    // The key-frame record now is the SPS's, whose structure word is 0.
    SP_FRAME_INFO pf = parse(p, sliceFrame({{0, 0, 1}}));
    EXPECT_EQ(pf.framesubtype, 1);
    EXPECT_EQ(pf.width, 320);
    EXPECT_EQ(pf.picstructure, 0);
}

TEST(H264ESParser, InterlacedSpsAndFieldSlices)
{
    CH264ESParser p;
    Sps sps;
    sps.widthMbs = 45;
    sps.heightMapUnits = 17;
    sps.frameMbsOnly = 0;
    std::vector<uint8_t> nal;
    appendNal(nal, {0x67}, spsPayload(sps));
    H264SpsInfo info;
    p.ParseSPS(nal.data(), int(nal.size()), info);
    EXPECT_EQ(info.width, 720);
    EXPECT_EQ(info.height, 544);
    EXPECT_EQ(info.interlaced, 1);

    std::vector<uint8_t> bottom = sliceFrame({{0, 5, 3, 4, 2}});
    H264SliceInfo s;
    p.ParseSlice(bottom.data(), int(bottom.size()), s);
    EXPECT_EQ(s.structure, 2);
    EXPECT_EQ(s.subType, 1);
    EXPECT_EQ(s.sliceType, 5);
    EXPECT_EQ(s.frameNum, 3);
    EXPECT_EQ(p.GetPictureStructure(bottom.data(), int(bottom.size())), 2);

    // An I frame coded as a top-field and a bottom-field I slice.
    std::vector<uint8_t> fields = sliceFrame({{0, 7, 0, 4, 1}, {0, 7, 0, 4, 2}}, 0x65);
    SP_FRAME_INFO f = parse(p, fields);
    EXPECT_EQ(f.framesubtype, 0);
    EXPECT_EQ(f.picstructure, 3);
    EXPECT_EQ(f.height, 544);

    std::vector<uint8_t> frame = sliceFrame({{0, 5, 1, 4, 0}});
    p.ParseSlice(frame.data(), int(frame.size()), s);
    EXPECT_EQ(s.structure, 3);
}

TEST(H264ESParser, FrameNumWidthFollowsTheSps)
{
    CH264ESParser p;
    // Before any SPS frame_num has 4 bits.
    std::vector<uint8_t> s4 = sliceFrame({{3, 0, 0xB, 4}});
    H264SliceInfo s;
    p.ParseSlice(s4.data(), int(s4.size()), s);
    EXPECT_EQ(s.firstMb, 3);
    EXPECT_EQ(s.frameNum, 0xB);

    Sps sps;
    sps.log2MaxFrameNumMinus4 = 5;
    std::vector<uint8_t> nal;
    appendNal(nal, {0x67}, spsPayload(sps));
    H264SpsInfo info;
    p.ParseSPS(nal.data(), int(nal.size()), info);
    std::vector<uint8_t> s9 = sliceFrame({{0, 0, 0x1A5, 9}});
    p.ParseSlice(s9.data(), int(s9.size()), s);
    EXPECT_EQ(s.frameNum, 0x1A5);
    EXPECT_EQ(s.structure, 3);
}

TEST(H264ESParser, EmulationPreventionByteIsRemoved)
{
    Sps sps;
    sps.profile = 66;
    sps.level = 0;
    sps.spsId = 63; // 0000001000000 behind two zero bytes: 00 00 02 needs an escape
    std::vector<uint8_t> payload = spsPayload(sps);
    std::vector<uint8_t> nal;
    appendNal(nal, {0x67}, payload);
    ASSERT_GT(nal.size(), payload.size() + 5); // an 03 was inserted
    CH264ESParser p;
    H264SpsInfo info;
    p.ParseSPS(nal.data(), int(nal.size()), info);
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 1088);
}

TEST(H264ESParser, UnusableSpsGivesZerosAndFallsBack)
{
    CH264ESParser p;
    Sps good;
    good.widthMbs = 40;
    good.heightMapUnits = 30;
    parse(p, idrFrame(good));
    Sps bad = good;
    bad.widthMbs = 80;
    bad.pocType = 3;
    std::vector<uint8_t> nal;
    appendNal(nal, {0x67}, spsPayload(bad));
    H264SpsInfo info;
    p.ParseSPS(nal.data(), int(nal.size()), info);
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.rate, 0);
    SP_FRAME_INFO f = parse(p, idrFrame(bad));
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
}

TEST(H264ESParser, BoundaryTests)
{
    CH264ESParser p;
    std::vector<uint8_t> aud = {0, 0, 0, 1, 0x09, 0xF0};
    std::vector<uint8_t> second = sliceFrame({{4, 5, 0}});
    std::vector<uint8_t> first = sliceFrame({{0, 5, 0}});
    std::vector<uint8_t> truncated = {0, 0, 1, 0x41}; // header byte is the last byte
    std::vector<uint8_t> sei = {0, 0, 1, 0x06, 0x05, 0x01, 0x00, 0x80};

    EXPECT_TRUE(p.IsFrameStart(aud.data(), int(aud.size())));
    EXPECT_FALSE(p.HasPicture(aud.data(), int(aud.size())));
    EXPECT_FALSE(p.IsFrameStart(second.data(), int(second.size())));
    EXPECT_TRUE(p.HasPicture(second.data(), int(second.size())));
    EXPECT_TRUE(p.IsFrameStart(first.data(), int(first.size())));
    EXPECT_FALSE(p.IsFrameStart(truncated.data(), int(truncated.size())));
    EXPECT_FALSE(p.HasPicture(truncated.data(), 3));
    EXPECT_TRUE(p.IsFrameStart(sei.data(), int(sei.size())));
    EXPECT_FALSE(p.IsFrameStart(nullptr, 10));
    EXPECT_FALSE(p.HasPicture(nullptr, 10));

    EXPECT_EQ(p.GetFrameType(first.data(), int(first.size())), 1);
    std::vector<uint8_t> b = sliceFrame({{0, 6, 0}});
    EXPECT_EQ(p.GetFrameType(b.data(), int(b.size())), 2);
    std::vector<uint8_t> odd = sliceFrame({{0, 9, 0}});
    EXPECT_EQ(p.GetFrameType(odd.data(), int(odd.size())), -1);
    EXPECT_EQ(p.GetFrameType(aud.data(), int(aud.size())), -1);
    EXPECT_EQ(p.GetFrameType(nullptr, 5), -1);
    EXPECT_EQ(p.GetPictureStructure(nullptr, 5), 0);
    EXPECT_EQ(p.GetEncodeType(), 4);
    ESPictureInfo pic;
    EXPECT_EQ(p.ParseNAL(nullptr, 4, 5, pic), -1);
}

} // namespace vl_test_H264ESParserTest
