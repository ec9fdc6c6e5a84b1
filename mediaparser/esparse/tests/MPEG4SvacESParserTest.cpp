// MPEG-4 Part 2 and SVAC parsers on hand-built headers, the MPEG-4 parser on
// ffmpeg streams against ffprobe, and the elementary-stream classification.
#include <gtest/gtest.h>

#include <algorithm>

#include <climits>

#include "mediaparser/esparse/ESClassify.h"
#include "mediaparser/esparse/MPEG4ESParser.h"
#include "mediaparser/esparse/SvacESParser.h"
#include "mediaparser/tests/BitWriter.h"
#include "tests/support/MediaTools.h"

namespace vl_test_MPEG4SvacESParserTest {

using namespace Zolva::StreamParser;
using namespace MediaTools;
using Bytes = std::vector<uint8_t>;

namespace {

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

struct Vol {
    uint32_t resolution = 25;
    bool fixedRate = true;
    uint32_t increment = 1;
    uint32_t shape = 0;
    int width = 352;
    int height = 288;
};

Bytes volBytes(const Vol& v)
{
    BitWriter w;
    w.bits(0x120, 32);
    w.bit(0);      // random_accessible_vol
    w.bits(1, 8);  // simple object
    w.bit(0);      // is_object_layer_identifier
    w.bits(1, 4);  // square pixels
    w.bit(0);      // vol_control_parameters
    w.bits(v.shape, 2);
    w.bit(1);
    w.bits(v.resolution, 16);
    w.bit(1);
    w.bit(v.fixedRate);
    if (v.fixedRate) {
        int bits = 1;
        while ((v.resolution - 1) >> bits)
            ++bits;
        w.bits(v.increment, bits);
    }
    w.bit(1);
    w.bits(uint32_t(v.width), 13);
    w.bit(1);
    w.bits(uint32_t(v.height), 13);
    w.bit(1);
    w.bits(0x11, 8); // interlaced, obmc_disable, ...
    w.trailing();
    return w.bytes();
}

// VOP of coding type 0 I, 1 P, 2 B, 3 sprite, with some picture bytes.
Bytes vop(int codingType)
{
    return {0, 0, 1, 0xB6, uint8_t(codingType << 6 | 0x12), 0x34, 0x56, 0x78, 0x9A};
}

Bytes keyFrame(const Vol& v)
{
    Bytes b = {0, 0, 1, 0xB0, 0x01, 0, 0, 1, 0x00};
    append(b, volBytes(v));
    append(b, vop(0));
    return b;
}

} // namespace

TEST(MPEG4ESParser, KeyFrameHeadersAndVopOnlyFrames)
{
    CMPEG4ESParser p;
    const Bytes key = keyFrame(Vol{});
    SP_FRAME_INFO info{};
    EXPECT_EQ(p.ParseFrame(key.data(), int(key.size()), info), 0);
    EXPECT_EQ(info.width, 352);
    EXPECT_EQ(info.height, 288);
    EXPECT_EQ(info.rate, 25);
    EXPECT_EQ(p.GetFrameType(key.data(), int(key.size())), 0);

    // A VOP alone: -1 and nothing written.
    const Bytes pFrame = vop(1);
    SP_FRAME_INFO none{};
    none.width = 7;
    EXPECT_EQ(p.ParseFrame(pFrame.data(), int(pFrame.size()), none), -1);
    EXPECT_EQ(none.width, 7);
    EXPECT_EQ(none.rate, 0);
    EXPECT_EQ(p.GetFrameType(pFrame.data(), int(pFrame.size())), 1);
    EXPECT_EQ(p.GetEncodeType(), 1);
}

TEST(MPEG4ESParser, VolRatesAndShapes)
{
    struct Case {
        const char* name;
        Vol vol;
        int32_t rateBefore;
        int result;
        int32_t rate;
    };
    Vol ntsc;
    ntsc.resolution = 30000;
    ntsc.increment = 1001;
    Vol free;
    free.fixedRate = false;
    free.resolution = 30000;
    Vol binary;
    binary.shape = 1;
    Vol zeroIncrement;
    zeroIncrement.increment = 0;
    const Case cases[] = {
        {"30000/1001 fixed", ntsc, 0, 0, 29},
        {"no fixed rate", free, 0, 0, 25},
        {"no fixed rate keeps the caller's", free, 12, 0, 12},
        {"zero increment", zeroIncrement, 0, 0, 25},
        {"binary shape", binary, 0, -1, 25},
    };
    CMPEG4ESParser p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = volBytes(c.vol);
        SP_FRAME_INFO info{};
        info.rate = c.rateBefore;
        EXPECT_EQ(p.ParseFrame(b.data(), int(b.size()), info), c.result);
        EXPECT_EQ(info.rate, c.rate);
    }

    // A visual object that is no video, and a layer cut off before its size.
    const Bytes still = {0, 0, 1, 0xB5, 0x02 << 3, 0, 0};
    SP_FRAME_INFO info{};
    EXPECT_EQ(p.ParseFrame(still.data(), int(still.size()), info), -1);
    Bytes cut = volBytes(Vol{});
    cut.resize(8);
    EXPECT_EQ(p.ParseFrame(cut.data(), int(cut.size()), info), -1);
}

TEST(MPEG4ESParser, VopTypesAndBoundaries)
{
    CMPEG4ESParser p;
    const int expect[4] = {0, 1, 2, 1};
    for (int t = 0; t < 4; ++t) {
        const Bytes b = vop(t);
        EXPECT_EQ(p.GetFrameType(b.data(), int(b.size())), expect[t]);
        EXPECT_TRUE(p.HasPicture(b.data(), int(b.size())));
        // A sprite VOP begins no frame.
        EXPECT_EQ(p.IsFrameStart(b.data(), int(b.size())), t != 3);
    }
    const Bytes atEnd = {0x55, 0, 0, 1, 0xB6};
    EXPECT_EQ(p.GetFrameType(atEnd.data(), int(atEnd.size())), -1);
    EXPECT_FALSE(p.IsFrameStart(atEnd.data(), int(atEnd.size())));
    const Bytes noVop = {0, 0, 1, 0xB0, 1, 0, 0, 1, 0xB3};
    EXPECT_EQ(p.GetFrameType(noVop.data(), int(noVop.size())), -1);
    EXPECT_FALSE(p.HasPicture(noVop.data(), int(noVop.size())));
    EXPECT_FALSE(p.HasPicture(nullptr, 10));
    EXPECT_FALSE(p.IsFrameStart(nullptr, 10));
}

TEST(MPEG4ESParser, FrameRateFromVolLayouts)
{
    struct Case {
        const char* name;
        Bytes vol;
        int32_t rate;
        bool flag;
    };
    const Case cases[] = {
        {"quarter rate field", {0x00, 0x86, 0x00, 0x00, 0x64, 0, 0, 0}, 25, false},
        {"quarter rate above 30", {0x00, 0x86, 0x00, 0x00, 0xF8, 0, 0, 0}, 25, false},
        // A = 50 << 1 = 100, B = 4: 25.
        {"ratio", {0x00, 0xC8, 0x88, 0x00, 0x32, 0x00, 0x01, 0x00}, 25, false},
        {"ratio with zero divisor", {0x00, 0xC8, 0x88, 0x00, 0x32, 0x00, 0x00, 0x00}, -7, false},
        {"five bits", {0x00, 0xC8, 0x08, 0x80, 0x0C, 0x80, 0, 0}, 25, false},
        {"rate byte", {0x00, 0xCA, 0, 0, 0, 30 << 3, 0, 0}, 30, true},
        {"unknown layout", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, -7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SP_FRAME_INFO info{};
        info.rate = -7;
        bool flag = false;
        EXPECT_EQ(CMPEG4ESParser::GetFrameRateFromVOL(c.vol.data(), int(c.vol.size()), info, flag), 0);
        EXPECT_EQ(info.rate, c.rate);
        EXPECT_EQ(flag, c.flag);
        // Fewer than eight bytes are not read.
        SP_FRAME_INFO untouched{};
        EXPECT_EQ(CMPEG4ESParser::GetFrameRateFromVOL(c.vol.data(), 7, untouched, flag), 0);
        EXPECT_EQ(untouched.rate, 0);
    }
}

namespace {

struct SvacHeader {
    uint32_t widthCode = 119;  // 1920
    uint32_t heightCode = 67;  // 1088
    bool doubled = false;
    bool rateMarks = true;
    uint32_t a = 1;
    uint32_t b = 30;
    // Written as an encoder writes it, with emulation-prevention bytes.
    bool escaped = false;
};

// The fields in front of the size codes.
void svacProfileFields(BitWriter& w)
{
    w.bits(0x42, 8);
    w.bits(0x10, 8);
    w.ue(0);
    w.bits(1, 2);
    w.ue(0);
    w.ue(0);
}

// Sequence header unit as the frame parser reads it.
Bytes svacSequenceHeader(const SvacHeader& h)
{
    BitWriter w;
    svacProfileFields(w);
    w.ue(h.widthCode);
    w.ue(h.heightCode);
    w.bits(0, 2);
    w.bit(h.doubled);
    w.bits(h.rateMarks ? 3 : 1, 2);
    w.bits(h.a, 32);
    w.bits(h.b, 32);
    w.trailing();
    Bytes out;
    if (h.escaped) {
        appendNal(out, {7 << 2}, w.bytes());
        return out;
    }
    out = {0, 0, 0, 1, 7 << 2};
    append(out, w.bytes());
    return out;
}

Bytes svacPicture(int type)
{
    return {0, 0, 0, 1, uint8_t(type << 2), 0x8A, 0x44, 0x21, 0x10};
}

} // namespace

TEST(SvacESParser, SequenceHeaderSizeAndRate)
{
    struct Case {
        const char* name;
        SvacHeader header;
        int32_t width, height, rate;
    };
    SvacHeader hd720;
    hd720.widthCode = 79;
    hd720.heightCode = 45;
    SvacHeader doubled;
    doubled.widthCode = 21;
    doubled.heightCode = 17;
    doubled.doubled = true;
    SvacHeader noMarks;
    noMarks.rateMarks = false;
    SvacHeader zeroA;
    zeroA.a = 0;
    SvacHeader escaped;
    escaped.escaped = true;
    escaped.a = 1;
    escaped.b = 25;
    SvacHeader trap;
    trap.a = 0xFFFFFFFFu; // -1
    trap.b = 0x80000000u; // INT_MIN
    const Case cases[] = {
        {"1920x1088 shows 1080 lines", SvacHeader{}, 1920, 1080, 30},
        {"1280x736 shows 720 lines", hd720, 1280, 720, 30},
        {"doubled", doubled, 704, 576, 30},
        {"no rate marks", noMarks, 1920, 1080, 25},
        {"zero divisor", zeroA, 1920, 1080, 25},
        {"INT_MIN over -1", trap, 1920, 1080, INT32_MAX},
        {"timing fields escaped", escaped, 1920, 1080, 25},
    };
    CSvacESParser p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes frame = svacSequenceHeader(c.header);
        if (c.header.escaped) {
            const Bytes escape = {0, 0, 3};
            EXPECT_NE(std::search(frame.begin(), frame.end(), escape.begin(), escape.end()), frame.end());
        }
        append(frame, svacPicture(2));
        SP_FRAME_INFO info{};
        EXPECT_EQ(p.ParseFrame(frame.data(), int(frame.size()), info), 0);
        EXPECT_EQ(info.framesubtype, 0);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.rate, c.rate);
        EXPECT_EQ(p.GetFrameType(frame.data(), int(frame.size())), 0);
    }

    // A non-IDR picture without sequence header leaves the size alone.
    const Bytes other = svacPicture(1);
    SP_FRAME_INFO info{};
    info.width = 5;
    info.height = 6;
    p.ParseFrame(other.data(), int(other.size()), info);
    EXPECT_EQ(info.framesubtype, 1);
    EXPECT_EQ(info.width, 5);
    EXPECT_EQ(info.height, 6);
    EXPECT_EQ(p.GetFrameType(other.data(), int(other.size())), 1);
    const Bytes nothing = {1, 2, 3, 4, 5, 6};
    SP_FRAME_INFO none{};
    p.ParseFrame(nothing.data(), int(nothing.size()), none);
    EXPECT_EQ(none.framesubtype, -1);
}

TEST(SvacESParser, SequenceHeaderCutAnywhereIsReadOnlyAsFarAsItGoes)
{
    // Each prefix on an exactly sized heap block: the reader never looks
    // past it, and a header cut before its size codes writes no size.
    const Bytes full = svacSequenceHeader(SvacHeader{});
    CSvacESParser p;
    for (size_t n = 0; n <= full.size(); ++n) {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[n + 1]);
        std::copy(full.begin(), full.begin() + long(n), copy.get());
        SP_FRAME_INFO info{};
        info.width = -5;
        p.ParseFrame(copy.get(), int(n), info);
        if (n <= 7) {
            EXPECT_EQ(info.width, -5) << n;
        }
    }
}

TEST(SvacESParser, ParameterSetAndSliceReaders)
{
    BitWriter w;
    svacProfileFields(w);
    w.ue(43); // 704
    w.ue(35); // 576
    w.bit(0); // interlaced
    w.bits(0, 2);
    w.bits(3, 2);
    w.bits(2, 32);
    w.bits(50, 32);
    w.bit(1);
    w.trailing();
    Bytes sps = {0, 0, 1, 7 << 2};
    append(sps, BitWriter::escape(w.bytes()));
    CSvacESParser p;
    SvacSpsInfo info;
    EXPECT_EQ(p.ParseSPS(sps.data(), int(sps.size()), info), 0);
    EXPECT_EQ(info.width, 704);
    EXPECT_EQ(info.height, 576);
    EXPECT_EQ(info.rate, 25);

    // An interlaced stream's bottom-field IDR slice: header byte read as data.
    BitWriter s;
    s.bits(0, 2);
    s.bits(2, 4); // IDR
    s.bits(0, 2);
    s.ue(0);
    s.bits(9, 8); // frame_num
    s.ue(0);      // IDR only
    s.bit(1);     // field
    s.bit(1);     // bottom
    s.ue(0);      // first_mb_in_slice
    s.ue(2);      // I
    s.trailing();
    Bytes slice = {0, 0, 1};
    append(slice, s.bytes());
    H264SliceInfo si;
    EXPECT_EQ(p.ParseSlice(slice.data(), int(slice.size()), si), 0);
    EXPECT_EQ(si.frameNum, 9);
    EXPECT_EQ(si.structure, 2);
    EXPECT_EQ(si.firstMb, 0);
    EXPECT_EQ(si.subType, 0);

    EXPECT_TRUE(p.HasPicture(slice.data(), int(slice.size())));
    EXPECT_FALSE(p.HasPicture(sps.data(), int(sps.size())));
    EXPECT_TRUE(p.IsFrameStart(sps.data(), int(sps.size())));
    EXPECT_FALSE(p.IsFrameStart(nullptr, 4));
    EXPECT_EQ(p.GetEncodeType(), 11);
}

TEST(ESClassify, StartCodesNameTheCoding)
{
    struct Case {
        Bytes data;
        int expect;
    };
    const Case cases[] = {
        {{0, 0, 1, 0x67, 0x42}, kESH264},
        {{0, 0, 1, 0x40, 0x01}, kESH265},
        {{0, 0, 1, 0xB3, 0x16}, kESMPEG2},
        {{0, 0, 1, 0xB0, 0x01}, kESMPEG4},
        {{0x12, 0, 0, 1, 0x06, 0, 0, 1, 0x41}, kESH264}, // SEI decides nothing
        {{1, 2, 3, 4, 5, 6, 7}, kESUnknown},
        {{0, 0, 1}, kESUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyElementaryStream(c.data.data(), int(c.data.size())), c.expect);
    EXPECT_EQ(classifyElementaryStream(nullptr, 100), kESUnknown);
}

TEST(ESClassify, FfmpegStreamsOfEachCoding)
{
    if (!haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    struct Case {
        const char* args;
        const char* format;
        int expect;
    };
    const Case cases[] = {
        {"-pix_fmt yuv420p -c:v libx264", "h264", kESH264},
        {"-pix_fmt yuv420p -c:v libx265 -x265-params log-level=none", "hevc", kESH265},
        {"-c:v mpeg2video", "mpeg2video", kESMPEG2},
        {"-c:v mpeg4", "m4v", kESMPEG4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string out = dir.file(std::string("s.") + c.format);
        int rc = 0;
        runCommand(std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 3 ") +
                       c.args + " -threads 1 -f " + c.format + " '" + out + "' 2>&1",
                   &rc);
        ASSERT_EQ(rc, 0);
        const Bytes data = readFile(out);
        EXPECT_EQ(classifyElementaryStream(data.data(), int(data.size())), c.expect);
    }
}

TEST(MPEG4ESParser, MatchesFfprobe)
{
    if (!haveTool("ffmpeg") || !haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    TempDir dir;
    const std::string out = dir.file("s.m4v");
    int rc = 0;
    runCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=30 -frames:v 40 -c:v mpeg4 "
               "-flags +bitexact -g 12 -bf 2 -threads 1 -f m4v '" + out + "' 2>&1",
               &rc);
    ASSERT_EQ(rc, 0);
    const Bytes data = readFile(out);
    const std::vector<ProbeFrame> frames = probeFrames(out);
    const std::vector<Unit> units = splitMpeg4(data);
    ASSERT_EQ(units.size(), frames.size());
    CMPEG4ESParser p;
    for (size_t k = 0; k < units.size(); ++k) {
        SCOPED_TRACE(k);
        const uint8_t* d = data.data() + units[k].offset;
        const int len = int(units[k].length);
        const int expect = frames[k].type == 'I' ? 0 : frames[k].type == 'P' ? 1 : 2;
        EXPECT_EQ(p.GetFrameType(d, len), expect);
        EXPECT_TRUE(p.IsFrameStart(d, len));
        SP_FRAME_INFO info{};
        EXPECT_EQ(p.ParseFrame(d, len, info), k == 0 ? 0 : -1);
        if (k == 0) {
            EXPECT_EQ(info.width, 320);
            EXPECT_EQ(info.height, 240);
            // ffmpeg declares no fixed VOP rate: the 30 ticks per second
            // are a time base, and the rate stays the default.
            EXPECT_EQ(info.rate, 25);
        }
    }
}

} // namespace vl_test_MPEG4SvacESParserTest
