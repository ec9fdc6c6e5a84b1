// The program-stream reader against ffmpeg's VOB files (H.264 with B frames,
// MPEG-2 video, H.265; MPEG audio), fed in pieces of many sizes: the video
// frames are ffprobe's frames and ffmpeg's stream copy byte for byte, the
// audio frames (one per PES packet) are ffmpeg's audio copy, each stamped
// with its packet's PTS in milliseconds; H.265 with a key frame every third
// picture gives ffmpeg's packets one by one.
#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"
#include "tests/support/MediaTools.h"

namespace vl_test_PSStreamFfmpegTest {

using namespace Zolva::StreamParser;
using namespace ContainerCheck;
using ReaderTest::Driver;

namespace {

// PTS of every audio PES packet (-1 without one), walked pack by pack.
std::vector<int64_t> audioPesPts(const Bytes& d)
{
    std::vector<int64_t> out;
    size_t i = 0;
    while (i + 4 <= d.size()) {
        if (!(d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1)) {
            ++i;
            continue;
        }
        const uint8_t id = d[i + 3];
        if (id == 0xBA) {
            i += 14 + (i + 13 < d.size() ? (d[i + 13] & 7) : 0);
            continue;
        }
        if (id < 0xBB || i + 6 > d.size()) {
            i += 4;
            continue;
        }
        const size_t length = size_t(d[i + 4]) << 8 | d[i + 5];
        if (id == 0xC0 && i + 14 <= d.size()) {
            const uint8_t* p = &d[i + 9];
            if (d[i + 7] & 0x80) {
                out.push_back(int64_t((p[0] >> 1) & 7) << 30 | int64_t(p[1]) << 22 | int64_t(p[2] >> 1) << 15 |
                              int64_t(p[3]) << 7 | (p[4] >> 1));
            } else {
                out.push_back(-1);
            }
        }
        i += 6 + length;
    }
    return out;
}

struct VobCase {
    const char* codec;
    const char* rawFormat;
    bool codedSize;
    int32_t encodeType;
};

} // namespace

TEST(PSStreamFfmpeg, VobFilesInPiecesOfEverySize)
{
    if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    const VobCase cases[] = {
        {"libx264 -bf 2", "h264", false, 4},
        {"mpeg2video -bf 2", "mpeg2video", false, 9},
        {"libx265 -x265-params log-level=error", "hevc", true, 12},
    };
    MediaTools::TempDir dir;
    std::mt19937 rng(50);
    for (const VobCase& c : cases) {
        SCOPED_TRACE(c.codec);
        const std::string path = dir.file("o.vob");
        ASSERT_TRUE(makeStream(std::string("-f lavfi -i testsrc2=size=640x360:rate=25 -f lavfi -i "
                                           "sine=sample_rate=48000 -t 6 -c:v ") +
                                   c.codec + " -g 25 -c:a mp2 -f vob",
                               path));
        const Bytes data = MediaTools::readFile(path);
        const Bytes mp2 = ffmpegBytes("-i '" + path + "' -map 0:a -c copy -f mp2");
        const std::vector<int64_t> pts = audioPesPts(data);
        ASSERT_FALSE(mp2.empty());
        for (size_t piece : {size_t(188), size_t(4096), size_t(65536), size_t(0)}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            Driver driver(CStreamAnalyzer::createStreamAnalyzer(7));
            feedPieces(driver, data, piece, rng);
            driver.flush();
            const auto video = framesOfType(driver, 1);
            expectVideoLikeFfprobe(video, path, c.codedSize, c.rawFormat);
            for (size_t k = 0; k < video.size(); ++k) {
                EXPECT_EQ(video[k]->info.encodetype, c.encodeType);
                EXPECT_EQ(video[k]->info.streamtype, 7);
                EXPECT_EQ(video[k]->info.frameseq, int(k + 1));
            }
            const auto audio = framesOfType(driver, 2);
            EXPECT_TRUE(joinedBodies(audio) == mp2);
            ASSERT_EQ(audio.size(), pts.size());
            for (size_t k = 0; k < audio.size(); ++k)
                EXPECT_EQ(audio[k]->info.timestamp, pts[k] < 0 ? 0 : pts[k] / 90) << k;
        }
    }
}

// H.265 with a key frame every third picture, coded small: the first key
// frame's slice and the parameter sets and SEI of the next access unit
// share a PES packet, the one that lets the cutter tell the codec. Every
// frame is ffmpeg's packet, unit for unit.
TEST(PSStreamFfmpeg, EveryH265FrameIsOneAccessUnit)
{
    if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const std::string path = dir.file("g3.vob");
    ASSERT_TRUE(makeStream("-f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -c:v libx265 -x265-params log-level=error "
                           "-crf 40 -g 3 -f vob",
                           path));
    const Bytes data = MediaTools::readFile(path);
    std::mt19937 rng(89);
    for (size_t piece : {size_t(188), size_t(0), data.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        Driver driver(CStreamAnalyzer::createStreamAnalyzer(7));
        feedPieces(driver, data, piece, rng);
        driver.flush();
        const auto video = framesOfType(driver, 1);
        ASSERT_GE(video.size(), 40u);
        expectFramesArePackets(video, path, "hevc");
        expectVideoLikeFfprobe(video, path, true, "hevc");
    }
}

} // namespace vl_test_PSStreamFfmpegTest
