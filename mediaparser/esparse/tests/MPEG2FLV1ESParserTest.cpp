// MPEG-2 and FLV1 parsers on hand-built headers, and FLV1 against the
// picture headers of an FLV file made by ffmpeg.
#include <gtest/gtest.h>

#include "mediaparser/esparse/FLV1ESParser.h"
#include "mediaparser/esparse/MPEG2ESParser.h"
#include "mediaparser/tests/BitWriter.h"
#include "tests/support/MediaTools.h"

namespace vl_test_MPEG2FLV1ESParserTest {

using namespace Zolva::StreamParser;

namespace {

void startCode(BitWriter& w, uint32_t code)
{
    w.align();
    w.bits(0x100 | code, 32);
}

void sequenceHeader(BitWriter& w, uint32_t width, uint32_t height, uint32_t aspect, uint32_t rateCode)
{
    startCode(w, 0xB3);
    w.bits(width, 12);
    w.bits(height, 12);
    w.bits(aspect, 4);
    w.bits(rateCode, 4);
    w.bits(0x3FFFF, 18);
    w.bit(1);
    w.bits(112, 10);
    w.bit(0);
    w.bit(0);
    w.bit(0);
}

void sequenceExtension(BitWriter& w, uint32_t hExt, uint32_t vExt)
{
    startCode(w, 0xB5);
    w.bits(1, 4);
    w.bits(0x48, 8);
    w.bit(1);
    w.bits(1, 2);
    w.bits(hExt, 2);
    w.bits(vExt, 2);
    w.bits(0, 12);
    w.bit(1);
    w.bits(0, 8);
    w.bit(0);
    w.bits(0, 7);
}

void pictureHeader(BitWriter& w, uint32_t codingType)
{
    startCode(w, 0x00);
    w.bits(0, 10);
    w.bits(codingType, 3);
    w.bits(0xFFFF, 16);
    w.bits(0, 8);
}

void pictureCodingExtension(BitWriter& w, uint32_t f1, uint32_t f2, uint32_t f3, uint32_t f4, uint32_t structure)
{
    startCode(w, 0xB5);
    w.bits(8, 4);
    w.bits(f1, 4);
    w.bits(f2, 4);
    w.bits(f3, 4);
    w.bits(f4, 4);
    w.bits(0, 2);
    w.bits(structure, 2);
    w.bits(0x80, 16);
}

void slice(BitWriter& w)
{
    startCode(w, 0x01);
    w.bits(0x5A5A, 16);
}

std::vector<uint8_t> bytesOf(BitWriter& w)
{
    w.align();
    return w.bytes();
}

struct Parsed {
    int result;
    SP_FRAME_INFO info;
};

Parsed parse(CMPEG2ESParser& p, const std::vector<uint8_t>& b)
{
    Parsed r{};
    r.result = p.ParseFrame(b.data(), int(b.size()), r.info);
    return r;
}

} // namespace

TEST(MPEG2ESParser, HeadersOfIPBPictures)
{
    struct Case {
        uint32_t codingType, f1, f2, f3, f4, structure;
        int subType;
    } cases[] = {
        {1, 15, 15, 15, 15, 3, 0},
        {2, 1, 1, 15, 15, 1, 1},
        {3, 1, 1, 1, 1, 2, 2},
    };
    for (const Case& c : cases) {
        CMPEG2ESParser p;
        BitWriter w;
        sequenceHeader(w, 720, 576, 2, 3);
        sequenceExtension(w, 0, 0);
        pictureHeader(w, c.codingType);
        pictureCodingExtension(w, c.f1, c.f2, c.f3, c.f4, c.structure);
        BitWriter noSlice = w;
        slice(w);
        std::vector<uint8_t> b = bytesOf(w);
        Parsed r = parse(p, b);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.info.width, 720);
        EXPECT_EQ(r.info.height, 576);
        EXPECT_EQ(r.info.rate, 25);
        EXPECT_EQ(r.info.framesubtype, c.subType);
        EXPECT_EQ(r.info.picstructure, int(c.structure));
        EXPECT_EQ(p.GetFrameType(b.data(), int(b.size())), c.subType);
        EXPECT_TRUE(p.HasPicture(b.data(), int(b.size())));

        CMPEG2ESParser q;
        Parsed open = parse(q, bytesOf(noSlice));
        EXPECT_EQ(open.result, -1);
        EXPECT_EQ(open.info.width, 720);
        EXPECT_EQ(open.info.framesubtype, c.subType);
    }
}

TEST(MPEG2ESParser, BadHeadersAndExtensionsOutOfPlace)
{
    struct Case {
        const char* name;
        uint32_t width, height, aspect, rateCode;
        bool extensionAfterSequence; // picture coding extension right behind the sequence header
        int result;
    } cases[] = {
        {"frame rate code 13", 720, 576, 2, 13, false, -3},
        {"frame rate code 0", 720, 576, 2, 0, false, -3},
        {"aspect 0", 720, 576, 0, 3, false, -2},
        {"zero width", 0, 576, 2, 3, false, -1},
        {"picture coding extension after sequence header", 720, 576, 2, 3, true, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMPEG2ESParser p;
        BitWriter w;
        sequenceHeader(w, c.width, c.height, c.aspect, c.rateCode);
        if (c.extensionAfterSequence)
            pictureCodingExtension(w, 15, 15, 15, 15, 3);
        pictureHeader(w, 1);
        slice(w);
        EXPECT_EQ(parse(p, bytesOf(w)).result, c.result);
    }
    // A sequence extension must follow its sequence header.
    CMPEG2ESParser p;
    BitWriter w;
    pictureHeader(w, 1);
    sequenceExtension(w, 0, 0);
    EXPECT_EQ(parse(p, bytesOf(w)).result, -4);
}

TEST(MPEG2ESParser, SizeExtensionAndRateTable)
{
    CMPEG2ESParser p;
    BitWriter w;
    sequenceHeader(w, 16, 32, 1, 8);
    sequenceExtension(w, 1, 2);
    pictureHeader(w, 1);
    slice(w);
    Parsed r = parse(p, bytesOf(w));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.info.width, 16 + 4096);
    EXPECT_EQ(r.info.height, 32 + 8192);
    EXPECT_EQ(r.info.rate, 60);

    const int expected[] = {0, 23, 24, 25, 29, 30, 50, 59, 60, 15, 5, 10, 12, 0, 0};
    for (uint32_t code = 0; code < 15; ++code)
        EXPECT_EQ(CMPEG2ESParser::frameRateOfCode(code), expected[code]) << code;
    EXPECT_EQ(p.GetEncodeType(), 9);
    std::vector<uint8_t> sliceFirst = {0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0x08};
    EXPECT_EQ(p.GetFrameType(sliceFirst.data(), int(sliceFirst.size())), -1);
    std::vector<uint8_t> gop = {0, 0, 1, 0xB8, 0};
    EXPECT_TRUE(p.HasPicture(gop.data(), int(gop.size())));
    EXPECT_FALSE(p.HasPicture(gop.data(), 3));
}

TEST(FLV1ESParser, PictureHeaders)
{
    struct Case {
        uint32_t size;
        uint32_t customW, customH;
        uint32_t type;
        int width, height;
    } cases[] = {
        {2, 0, 0, 1, 352, 288}, {0, 200, 100, 0, 200, 100}, {1, 1000, 700, 2, 1000, 700},
        {5, 0, 0, 0, 320, 240}, {7, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        BitWriter w;
        w.bits(1, 17);
        w.bits(0, 5);
        w.bits(9, 8);
        w.bits(c.size, 3);
        if (c.size == 0)
            w.bits(c.customW, 8), w.bits(c.customH, 8);
        if (c.size == 1)
            w.bits(c.customW, 16), w.bits(c.customH, 16);
        w.bits(c.type, 2);
        w.bit(0);
        w.bits(4, 5);
        w.bit(1);
        w.bits(0x55, 8);
        w.bit(0);
        std::vector<uint8_t> b = bytesOf(w);
        CFLV1ESParser p;
        EXPECT_EQ(p.GetFrameType(b.data(), int(b.size())), -1);
        SP_FRAME_INFO info{};
        EXPECT_EQ(p.ParseFrame(b.data(), int(b.size()), info), -1);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.framesubtype, int(c.type));
        EXPECT_EQ(info.rate, 25);
        EXPECT_EQ(p.GetFrameType(nullptr, 0), int(c.type));
        EXPECT_TRUE(p.HasPicture(b.data(), int(b.size())));
        EXPECT_FALSE(p.HasPicture(b.data() + 1, int(b.size()) - 1));
    }
}

TEST(FLV1ESParser, MatchesFfmpegFlvVideo)
{
    using namespace MediaTools;
    if (!haveTool("ffmpeg") || !haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    TempDir dir;
    std::string out = dir.file("in.flv");
    int rc = 0;
    runCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 30 -c:v flv -g 10 -threads 1 -f flv '" +
            out + "' 2>&1",
        &rc);
    ASSERT_EQ(rc, 0);
    std::vector<uint8_t> d = readFile(out);
    std::vector<ProbeFrame> frames = probeFrames(out);
    ASSERT_EQ(frames.size(), 30u);
    // FLV tags behind the 9-byte header and the first previous-tag size.
    CFLV1ESParser p;
    size_t off = 13, k = 0;
    while (off + 11 <= d.size()) {
        uint32_t size = uint32_t(d[off + 1]) << 16 | uint32_t(d[off + 2]) << 8 | d[off + 3];
        if (off + 11 + size > d.size())
            break;
        if (d[off] == 9 && size > 1 && (d[off + 11] & 0x0F) == 2) {
            const uint8_t* pic = d.data() + off + 12;
            int len = int(size - 1);
            ASSERT_LT(k, frames.size());
            SP_FRAME_INFO info{};
            p.ParseFrame(pic, len, info);
            EXPECT_EQ(info.width, frames[k].width);
            EXPECT_EQ(info.height, frames[k].height);
            EXPECT_EQ(info.framesubtype == 0, frames[k].key) << k;
            EXPECT_EQ(info.framesubtype == 0, (d[off + 11] >> 4) == 1) << k;
            EXPECT_TRUE(p.HasPicture(pic, len));
            ++k;
        }
        off += 11 + size + 4;
    }
    EXPECT_EQ(k, frames.size());
}

} // namespace vl_test_MPEG2FLV1ESParserTest
