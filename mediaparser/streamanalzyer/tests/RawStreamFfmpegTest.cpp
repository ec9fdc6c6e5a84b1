// The raw elementary-stream readers against streams made by ffmpeg: frame
// count, key frames, sub types, picture sizes and frame rate equal what
// ffprobe says, and the frames cover the stream byte for byte, whatever the
// size of the pieces it arrives in.
#include <gtest/gtest.h>

#include <algorithm>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "tests/support/MediaTools.h"

namespace vl_test_RawStreamFfmpegTest {
namespace {

using namespace Zolva::StreamParser;
using namespace MediaTools;
using ReaderTest::Driver;

struct Variant {
    const char* name;
    int streamType; // 21, 22, 23 or 25
    const char* source;
    const char* encode;
};

int subTypeOf(char pictType)
{
    return pictType == 'I' ? 0 : pictType == 'P' ? 1 : pictType == 'B' ? 2 : -1;
}

// First byte of the first start code (a 00 00 00 01 counts from its first zero).
size_t firstStartCode(const std::vector<uint8_t>& d)
{
    for (size_t i = 0; i + 3 < d.size(); ++i) {
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1)
            return i > 0 && d[i - 1] == 0 ? i - 1 : i;
    }
    return d.size();
}

void checkVariant(const Variant& v)
{
    SCOPED_TRACE(v.name);
    TempDir dir;
    const std::string out = dir.file("in.es");
    const char* fmt = v.streamType == 21 ? "m4v" : v.streamType == 22 ? "h264" : v.streamType == 23 ? "hevc" : "mpeg2video";
    int rc = 0;
    runCommand(std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=") + v.source + " -frames:v 40 " + v.encode +
            " -threads 1 -f " + fmt + " '" + out + "' 2>&1",
        &rc);
    ASSERT_EQ(rc, 0);
    const std::vector<uint8_t> data = readFile(out);
    ASSERT_FALSE(data.empty());
    const std::vector<ProbeFrame> probed = probeFrames(out);
    const ProbeStream stream = probeStream(out);
    ASSERT_EQ(probed.size(), 40u);
    const int expectRate = stream.rateNum / stream.rateDen;

    for (size_t piece : {size_t(997), size_t(4096), data.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        Driver driver(CStreamAnalyzer::createStreamAnalyzer(v.streamType));
        driver.feedAll(data, piece);
        driver.flush();
        const auto& frames = driver.sink.frames;
        ASSERT_EQ(frames.size(), probed.size());

        std::vector<uint8_t> joined;
        for (size_t k = 0; k < frames.size(); ++k) {
            SCOPED_TRACE("frame " + std::to_string(k));
            const SP_FRAME_INFO& f = frames[k].info;
            joined.insert(joined.end(), frames[k].bytes.begin(), frames[k].bytes.end());
            EXPECT_EQ(f.frametype, 1);
            EXPECT_EQ(f.streamtype, v.streamType);
            EXPECT_EQ(f.valid, 0);
            EXPECT_EQ(f.frameseq, int(k + 1));
            EXPECT_EQ(f.framebodylen, f.framedatalen);
            EXPECT_EQ(f.framesubtype, subTypeOf(probed[k].type));
            EXPECT_EQ(f.framesubtype == 0, probed[k].key || probed[k].type == 'I');
            EXPECT_EQ(f.width, v.streamType == 23 ? stream.codedWidth : probed[k].width);
            EXPECT_EQ(f.height, v.streamType == 23 ? stream.codedHeight : probed[k].height);
            EXPECT_EQ(f.rate, expectRate);
            // A VOP and what follows it up to the next VOP is ffmpeg's packet.
            if (v.streamType == 21) {
                EXPECT_EQ(f.framedatalen, probed[k].size);
            }
        }
        const size_t start = firstStartCode(data);
        ASSERT_EQ(joined.size(), data.size() - start);
        EXPECT_TRUE(std::equal(joined.begin(), joined.end(), data.begin() + long(start)));
    }
}

class RawStreamFfmpeg : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool("ffmpeg") || !haveTool("ffprobe"))
            GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    }
};

TEST_F(RawStreamFfmpeg, H264)
{
    static const Variant kVariants[] = {
        {"ip", 22, "size=320x240:rate=25", "-pix_fmt yuv420p -c:v libx264 -g 25 -bf 0"},
        {"b-frames", 22, "size=320x240:rate=25", "-pix_fmt yuv420p -c:v libx264 -g 25 -bf 2"},
        {"4 slices", 22, "size=320x240:rate=25", "-pix_fmt yuv420p -c:v libx264 -g 25 -bf 0 -x264-params slices=4"},
        {"interlaced", 22, "size=320x240:rate=25", "-pix_fmt yuv420p -c:v libx264 -g 25 -bf 0 -flags +ildct+ilme"},
        {"headers on key frames", 22, "size=352x288:rate=30",
         "-pix_fmt yuv420p -c:v libx264 -g 10 -bf 0 -x264-params repeat-headers=1"},
    };
    for (const Variant& v : kVariants)
        checkVariant(v);
}

TEST_F(RawStreamFfmpeg, H265)
{
    static const Variant kVariants[] = {
        {"ip", 23, "size=320x240:rate=25", "-pix_fmt yuv420p -c:v libx265 -g 25 -bf 0 -x265-params log-level=none"},
        {"b-frames", 23, "size=320x240:rate=25",
         "-pix_fmt yuv420p -c:v libx265 -g 25 -bf 3 -x265-params log-level=none"},
    };
    for (const Variant& v : kVariants)
        checkVariant(v);
}

TEST_F(RawStreamFfmpeg, Mpeg4)
{
    // Bit-exact: the encoder's user data would otherwise be read as a rate.
    static const Variant kVariants[] = {
        {"ip", 21, "size=352x288:rate=25", "-c:v mpeg4 -flags +bitexact -g 25 -bf 0"},
        {"b-frames", 21, "size=352x288:rate=25", "-c:v mpeg4 -flags +bitexact -g 25 -bf 2"},
    };
    for (const Variant& v : kVariants)
        checkVariant(v);
}

TEST_F(RawStreamFfmpeg, Mpeg2)
{
    static const Variant kVariants[] = {
        {"ibp", 25, "size=320x240:rate=25", "-c:v mpeg2video -g 12 -bf 2"},
        {"ip", 25, "size=352x288:rate=30", "-c:v mpeg2video -g 12 -bf 0"},
    };
    for (const Variant& v : kVariants)
        checkVariant(v);
}

} // namespace
} // namespace vl_test_RawStreamFfmpegTest
