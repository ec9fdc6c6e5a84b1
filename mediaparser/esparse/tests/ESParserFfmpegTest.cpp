// The elementary-stream parsers against streams made by ffmpeg: every access
// unit's sub type, picture size and frame rate must equal what ffprobe says.
#include <gtest/gtest.h>

#include <memory>

#include "mediaparser/esparse/H264ESParser.h"
#include "mediaparser/esparse/H265ESParser.h"
#include "mediaparser/esparse/MPEG2ESParser.h"
#include "tests/support/MediaTools.h"

namespace vl_test_ESParserFfmpegTest {
namespace {

using namespace Zolva::StreamParser;
using namespace MediaTools;

enum class Codec { H264, H265, MPEG2 };

struct Variant {
    const char* name;
    Codec codec;
    const char* source; // lavfi testsrc2 options
    const char* encode; // encoder options
};

int subTypeOf(char pictType)
{
    switch (pictType) {
    case 'I': return 0;
    case 'P': return 1;
    case 'B': return 2;
    default: return -1;
    }
}

std::unique_ptr<CESParser> makeParser(Codec c)
{
    switch (c) {
    case Codec::H264: return std::make_unique<CH264ESParser>();
    case Codec::H265: return std::make_unique<CH265ESParser>();
    default: return std::make_unique<CMPEG2ESParser>();
    }
}

void checkVariant(const Variant& v)
{
    SCOPED_TRACE(v.name);
    TempDir dir;
    std::string out = dir.file("in.es");
    const char* fmt = v.codec == Codec::H264 ? "h264" : v.codec == Codec::H265 ? "hevc" : "mpeg2video";
    int rc = 0;
    runCommand(std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=") + v.source + " -frames:v 50 " + v.encode +
            " -threads 1 -f " + fmt + " '" + out + "' 2>&1",
        &rc);
    ASSERT_EQ(rc, 0);
    std::vector<uint8_t> data = readFile(out);
    ASSERT_FALSE(data.empty());
    std::vector<ProbeFrame> frames = probeFrames(out);
    ProbeStream stream = probeStream(out);
    ASSERT_EQ(frames.size(), 50u);

    std::vector<Unit> units = v.codec == Codec::MPEG2 ? splitMpeg2(data) : splitAnnexB(data, v.codec == Codec::H265);
    ASSERT_EQ(units.size(), frames.size());

    auto parser = makeParser(v.codec);
    const int expectRate = stream.rateNum / stream.rateDen;
    int keyFrames = 0;
    for (size_t k = 0; k < units.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const uint8_t* p = data.data() + units[k].offset;
        int len = int(units[k].length);
        SP_FRAME_INFO info{};
        int result = parser->ParseFrame(p, len, info);
        if (v.codec != Codec::H264) {
            EXPECT_EQ(result, 0);
        }
        EXPECT_EQ(info.framesubtype, subTypeOf(frames[k].type));
        // H.265 sizes are reported as coded, before the conformance window.
        EXPECT_EQ(info.width, v.codec == Codec::H265 ? stream.codedWidth : frames[k].width);
        EXPECT_EQ(info.height, v.codec == Codec::H265 ? stream.codedHeight : frames[k].height);
        EXPECT_EQ(info.rate, expectRate);
        if (frames[k].key) {
            ++keyFrames;
            EXPECT_EQ(info.framesubtype, 0);
        }
        if (v.codec == Codec::H264) {
            EXPECT_EQ(info.picstructure, 3);
        }
        EXPECT_TRUE(parser->HasPicture(p, len));
        EXPECT_TRUE(parser->IsFrameStart(p, len));
        EXPECT_EQ(parser->GetFrameType(p, len), subTypeOf(frames[k].type));
    }
    EXPECT_GE(keyFrames, 2);
}

class ESParserFfmpeg : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool("ffmpeg") || !haveTool("ffprobe"))
            GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    }
};

TEST_F(ESParserFfmpeg, H264MatchesFfprobe)
{
    static const Variant kVariants[] = {
        {"ip", Codec::H264, "size=320x240:rate=25", "-pix_fmt yuv420p -c:v libx264 -g 25 -bf 0"},
        {"b-frames", Codec::H264, "size=320x240:rate=25", "-pix_fmt yuv420p -c:v libx264 -g 25 -bf 2"},
        {"4 slices", Codec::H264, "size=320x240:rate=25", "-pix_fmt yuv420p -c:v libx264 -g 25 -bf 0 -x264-params slices=4"},
        {"interlaced", Codec::H264, "size=320x240:rate=25", "-pix_fmt yuv420p -c:v libx264 -g 25 -bf 0 -flags +ildct+ilme"},
        {"cropped 29.97", Codec::H264, "size=320x180:rate=30000/1001", "-pix_fmt yuv420p -c:v libx264 -g 25 -bf 1"},
        {"4:2:2 cropped", Codec::H264, "size=320x180:rate=25", "-pix_fmt yuv422p -c:v libx264 -g 25 -bf 0"},
        {"4:4:4 cropped", Codec::H264, "size=320x180:rate=25", "-pix_fmt yuv444p -c:v libx264 -g 25 -bf 0"},
        {"interlaced cropped", Codec::H264, "size=320x180:rate=25", "-pix_fmt yuv420p -c:v libx264 -g 25 -bf 0 -flags +ildct+ilme"},
    };
    for (const Variant& v : kVariants)
        checkVariant(v);
}

TEST_F(ESParserFfmpeg, H265MatchesFfprobe)
{
    static const Variant kVariants[] = {
        {"ip", Codec::H265, "size=320x240:rate=25", "-pix_fmt yuv420p -c:v libx265 -g 25 -bf 0 -x265-params log-level=none"},
        {"b-frames", Codec::H265, "size=320x240:rate=25", "-pix_fmt yuv420p -c:v libx265 -g 25 -bf 3 -x265-params log-level=none"},
        {"4 slices", Codec::H265, "size=320x240:rate=30", "-pix_fmt yuv420p -c:v libx265 -g 25 -bf 0 -x265-params log-level=none:slices=4"},
        {"conformance window", Codec::H265, "size=320x180:rate=25", "-pix_fmt yuv420p -c:v libx265 -g 25 -bf 2 -x265-params log-level=none"},
    };
    for (const Variant& v : kVariants)
        checkVariant(v);
}

TEST_F(ESParserFfmpeg, Mpeg2MatchesFfprobe)
{
    static const Variant kVariants[] = {
        {"ibp", Codec::MPEG2, "size=320x240:rate=25", "-c:v mpeg2video -g 12 -bf 2"},
        {"ip 29.97", Codec::MPEG2, "size=320x240:rate=30000/1001", "-c:v mpeg2video -g 12 -bf 0"},
        {"interlaced", Codec::MPEG2, "size=720x576:rate=25", "-c:v mpeg2video -g 12 -bf 2 -flags +ildct+ilme"},
        {"4096 wide", Codec::MPEG2, "size=4112x64:rate=50", "-c:v mpeg2video -g 6 -bf 0 -strict -1"},
    };
    for (const Variant& v : kVariants)
        checkVariant(v);
}

} // namespace
} // namespace vl_test_ESParserFfmpegTest
