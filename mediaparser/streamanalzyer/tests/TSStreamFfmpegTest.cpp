// The transport-stream reader against ffmpeg's MPEG-TS files (H.264 and
// H.265 with AAC, MPEG-2 video with MPEG audio, two programs), fed in
// pieces of many sizes and with garbage between packets: the video frames
// are ffprobe's frames and ffmpeg's stream copy byte for byte, the audio is
// ffmpeg's audio copy, and both last frames come out at the end of input;
// frame times follow the whole 33-bit clock.
#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"
#include "tests/support/MediaTools.h"

namespace vl_test_TSStreamFfmpegTest {

using namespace Zolva::StreamParser;
using namespace ContainerCheck;
using ReaderTest::Driver;

namespace {

const char kSource[] = "-f lavfi -i testsrc2=size=640x360:rate=25 -f lavfi -i sine=sample_rate=48000 -t 4 ";

// Whether `n` garbage bytes behind the packet at `off` make it look cut:
// a sync byte in the packet whose twin 188 bytes on lies in the next
// packet reads as a cut packet followed by a whole one. The reader then
// gives up the packet, as it must (nothing tells the two apart); how often
// that happens depends on the stream's bytes.
bool looksCut(const Bytes& ts, size_t off, int n)
{
    for (int k = n; k < 188; ++k) {
        const size_t twin = off + 188 + size_t(k - n);
        if (twin < ts.size() && ts[off + size_t(k)] == 0x47 && ts[twin] == 0x47)
            return true;
    }
    return false;
}

// Garbage of 1..300 bytes (no sync byte among them) after every 37th
// packet, of a length that does not make the packet look cut.
Bytes withGarbage(const Bytes& ts, std::mt19937& rng)
{
    std::uniform_int_distribution<int> length(1, 300), byte(0, 255);
    Bytes out;
    for (size_t off = 0, k = 0; off < ts.size(); off += 188, ++k) {
        out.insert(out.end(), ts.begin() + off, ts.begin() + std::min(off + 188, ts.size()));
        if (k % 37 == 36) {
            int n = length(rng);
            while (n < 188 && off + 188 <= ts.size() && looksCut(ts, off, n))
                ++n;
            for (; n > 0; --n) {
                const int b = byte(rng);
                out.push_back(uint8_t(b == 0x47 ? 0x48 : b));
            }
        }
    }
    return out;
}

struct TsCase {
    const char* codecs;
    const char* rawVideo;
    bool codedSize;
    const char* rawAudio;
};

} // namespace

TEST(TSStreamFfmpeg, StreamsInPiecesAndWithGarbage)
{
    if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    // x264 with three threads makes the stream it makes on two cores by
    // itself, whose garbage once made a packet look cut.
    const TsCase cases[] = {
        {"-c:v libx264 -bf 2 -x264-params threads=3 -c:a aac", "h264", false, "adts"},
        {"-c:v libx265 -x265-params log-level=error -c:a aac", "hevc", true, "adts"},
        {"-c:v mpeg2video -bf 2 -c:a mp2", "mpeg2video", false, "mp2"},
    };
    MediaTools::TempDir dir;
    std::mt19937 rng(12);
    for (const TsCase& c : cases) {
        SCOPED_TRACE(c.codecs);
        const std::string path = dir.file("o.ts");
        ASSERT_TRUE(makeStream(std::string(kSource) + c.codecs + " -g 25 -f mpegts", path));
        const Bytes data = MediaTools::readFile(path);
        const Bytes audioCopy = ffmpegBytes("-i '" + path + "' -map 0:a -c copy -f " + c.rawAudio);
        ASSERT_FALSE(audioCopy.empty());
        const Bytes damaged = withGarbage(data, rng);
        const struct {
            size_t piece; // 0: random sizes
            const Bytes& stream;
        } runs[] = {{188, data}, {4096, data}, {65536, data}, {0, data}, {0, damaged}};
        for (const auto& run : runs) {
            SCOPED_TRACE("pieces of " + std::to_string(run.piece) + (&run.stream == &damaged ? ", damaged" : ""));
            Driver driver(CStreamAnalyzer::createStreamAnalyzer(12));
            feedPieces(driver, run.stream, run.piece, rng);
            driver.flush();
            const auto video = framesOfType(driver, 1);
            expectVideoLikeFfprobe(video, path, c.codedSize, c.rawVideo);
            const auto audio = framesOfType(driver, 2);
            EXPECT_TRUE(joinedBodies(audio) == audioCopy);
            for (const auto& f : driver.sink.frames) {
                EXPECT_EQ(f.info.streamtype, 12);
                EXPECT_EQ(f.info.programcount, 1);
                EXPECT_EQ(f.info.matotalchannels, 1);
                EXPECT_EQ(f.info.macurchannel, 0);
            }
            ASSERT_FALSE(audio.empty());
            // From the ADTS header; MPEG audio keeps the default.
            EXPECT_EQ(audio[0]->info.samplespersec, std::string(c.rawAudio) == "adts" ? 48000 : 16000);
            EXPECT_EQ(video[0]->info.rate, 25);
        }
    }
}

TEST(TSStreamFfmpeg, TwoProgramsNumberTheirStreams)
{
    if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const std::string path = dir.file("two.ts");
    // Program 1: two video streams; program 2: the audio.
    ASSERT_TRUE(makeStream(std::string(kSource) +
                               "-map 0:v -map 0:v -map 1:a -c:v libx264 -g 25 -c:a aac "
                               "-program program_num=1:st=0:st=1 -program program_num=2:st=2 -f mpegts",
                           path));
    Driver driver(CStreamAnalyzer::createStreamAnalyzer(12));
    std::mt19937 rng(2);
    feedPieces(driver, MediaTools::readFile(path), 0, rng);
    driver.flush();
    std::vector<const ReaderTest::Frame*> first, second;
    for (const auto* f : framesOfType(driver, 1)) {
        EXPECT_EQ(f->info.programnumber, 1);
        EXPECT_EQ(f->info.programcount, 2);
        EXPECT_EQ(f->info.matotalchannels, 2);
        (f->info.macurchannel == 0 ? first : second).push_back(f);
    }
    expectVideoLikeFfprobe(first, path, false, "h264", 0);
    expectVideoLikeFfprobe(second, path, false, "h264", 1);
    const auto audio = framesOfType(driver, 2);
    ASSERT_FALSE(audio.empty());
    for (const auto* f : audio) {
        EXPECT_EQ(f->info.programnumber, 2);
        EXPECT_EQ(f->info.matotalchannels, 1);
    }
    EXPECT_TRUE(joinedBodies(audio) == ffmpegBytes("-i '" + path + "' -map 0:a -c copy -f adts"));
}

// A broadcast capture's 90 kHz clock passes 2^32 after about 13.25 hours
// (47721858 ms): frame times follow the whole 33-bit clock on, instead of
// jumping back to its low 32 bits.
TEST(TSStreamFfmpeg, FrameTimesFollowTheWholeClockPast32Bits)
{
    if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    constexpr int64_t k32BitsMs = (int64_t(1) << 32) / 90;
    MediaTools::TempDir dir;
    std::mt19937 rng(33);
    // The first stream crosses the point about half a second in, the
    // second lies wholly behind it.
    for (const char* offset : {"47720", "50000"}) {
        SCOPED_TRACE(std::string("offset ") + offset);
        const std::string path = dir.file("late.ts");
        ASSERT_TRUE(makeStream("-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i sine=sample_rate=48000 -t 4 "
                               "-c:v libx264 -bf 0 -g 25 -c:a aac -output_ts_offset " +
                                   std::string(offset) + " -f mpegts",
                               path));
        Driver driver(CStreamAnalyzer::createStreamAnalyzer(12));
        feedPieces(driver, MediaTools::readFile(path), 0, rng);
        driver.flush();
        std::vector<int64_t> expected;
        for (const MediaTools::StreamPacket& p : MediaTools::probeAllPackets(path, ""))
            if (p.kind == 'v')
                expected.push_back(p.dtsMs); // no B frames: decode time is presentation time
        const auto video = framesOfType(driver, 1);
        ASSERT_EQ(video.size(), expected.size());
        ASSERT_GT(video.size(), 90u);
        for (size_t k = 0; k < video.size(); ++k)
            EXPECT_EQ(video[k]->info.timestamp, expected[k]) << k;
        if (std::string(offset) == "47720") {
            EXPECT_LT(video.front()->info.timestamp, k32BitsMs);
            EXPECT_GT(video.back()->info.timestamp, k32BitsMs);
        } else {
            EXPECT_GT(video.front()->info.timestamp, k32BitsMs);
        }
        const auto audio = framesOfType(driver, 2);
        ASSERT_GT(audio.size(), 10u);
        for (size_t k = 1; k < audio.size(); ++k)
            EXPECT_GT(audio[k]->info.timestamp, audio[k - 1]->info.timestamp) << k;
        EXPECT_GT(audio.back()->info.timestamp, k32BitsMs);
    }
}

} // namespace vl_test_TSStreamFfmpegTest
