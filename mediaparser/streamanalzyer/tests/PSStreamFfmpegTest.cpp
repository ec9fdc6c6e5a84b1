// The program-stream reader against ffmpeg's VOB files (H.264 with B frames,
// MPEG-2 video, H.265; MPEG audio), fed in pieces of many sizes: the video
// frames are ffprobe's frames and ffmpeg's stream copy byte for byte, the
// audio frames (one per PES packet) are ffmpeg's audio copy, each stamped
// with its packet's PTS in milliseconds; H.265 with a key frame every third
// picture gives ffmpeg's packets one by one. Video frames carry the PTS of
// the packet they begin in.
#include <gtest/gtest.h>

#include <sstream>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"
#include "tests/support/MediaTools.h"

namespace vl_test_PSStreamFfmpegTest {

using namespace Zolva::StreamParser;
using namespace ContainerCheck;
using ReaderTest::Driver;

namespace {

struct Pes {
    size_t payload = 0; // bytes of payload
    int64_t pts = -1;   // -1: none
};

// The PES packets of the stream ids [first, last], walked pack by pack.
std::vector<Pes> pesPackets(const Bytes& d, uint8_t first, uint8_t last)
{
    std::vector<Pes> out;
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
        if (id >= first && id <= last && i + 14 <= d.size()) {
            Pes pes;
            const uint8_t* p = &d[i + 9];
            if (d[i + 7] & 0x80)
                pes.pts = int64_t((p[0] >> 1) & 7) << 30 | int64_t(p[1]) << 22 | int64_t(p[2] >> 1) << 15 |
                          int64_t(p[3]) << 7 | (p[4] >> 1);
            pes.payload = length - 3 - d[i + 8];
            out.push_back(pes);
        }
        i += 6 + length;
    }
    return out;
}

// PTS of every audio PES packet (-1 without one).
std::vector<int64_t> audioPesPts(const Bytes& d)
{
    std::vector<int64_t> out;
    for (const Pes& pes : pesPackets(d, 0xC0, 0xC0))
        out.push_back(pes.pts);
    return out;
}

// The PTS of the video packets as ffprobe reads them (after its parser cut
// them into frames); -1 where it gives none.
std::vector<int64_t> probedVideoPts(const std::string& path)
{
    const std::string out =
        MediaTools::runCommand("ffprobe -v error -select_streams v -show_entries packet=pts -of csv=p=0 '" + path + "'");
    std::vector<int64_t> pts;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        pts.push_back(line.rfind("N/A", 0) == 0 ? -1 : std::stoll(line));
    return pts;
}

// The video frames against the PES packets they came from: a frame that is
// the first to begin in a packet with a PTS (where the first byte of its
// start code lies) carries that PTS in milliseconds, and so does ffprobe's
// packet in its place when ffprobe gives it one; any other frame's time lies
// between its neighbours' (the streams have no B-frames). The frames must
// cover the video bytes in order, as the byte checks show. The number of
// frames with a time of their own.
size_t expectOwnTimes(const std::vector<const ReaderTest::Frame*>& video, const std::vector<Pes>& pes,
                      const std::vector<int64_t>& probed)
{
    size_t own = 0;
    size_t packet = 0;
    size_t packetStart = 0; // offset of pes[packet]'s payload in the video bytes
    size_t offset = 0;
    std::vector<bool> taken(pes.size(), false);
    for (size_t k = 0; k < video.size(); ++k) {
        while (packet + 1 < pes.size() && packetStart + pes[packet].payload <= offset)
            packetStart += pes[packet++].payload;
        const int32_t time = video[k]->info.timestamp;
        if (packet < pes.size() && pes[packet].pts >= 0 && !taken[packet]) {
            taken[packet] = true;
            ++own;
            EXPECT_EQ(time, pes[packet].pts / 90) << "frame " << k;
            if (k < probed.size() && probed[k] >= 0) {
                EXPECT_EQ(probed[k], pes[packet].pts) << "frame " << k;
            }
        }
        if (k > 0) {
            EXPECT_GE(time, video[k - 1]->info.timestamp) << "frame " << k;
        }
        offset += size_t(video[k]->info.framedatalen);
    }
    return own;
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

// Streams whose packets hold several small frames, or whose frames span
// several packets, fed whole, in packet-sized and in 1-byte pieces, fresh
// and after a reset in the middle: each frame that is the first to begin in
// a packet with a PTS carries that PTS, the first frames too, and every
// frame is ffprobe's packet.
TEST(PSStreamFfmpeg, FramesCarryThePtsOfThePacketTheyBeginIn)
{
    if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    struct Case {
        const char* name;
        const char* arguments;
        const char* rawFormat;
        bool hevc;
        bool bytePieces;
    };
    const Case cases[] = {
        {"H.264, several frames a packet", "-f lavfi -i testsrc2=size=160x120:rate=25 -t 3 -c:v libx264 -bf 0 -crf 40 -g 25",
         "h264", false, true},
        {"MPEG-2, several frames a packet",
         "-f lavfi -i testsrc2=size=160x120:rate=25 -t 3 -c:v mpeg2video -bf 0 -q:v 20 -g 12", "mpeg2video", false, true},
        {"H.265, several frames a packet",
         "-f lavfi -i testsrc2=size=320x240:rate=25 -t 3 -c:v libx265 -x265-params log-level=error:bframes=0 -crf 40 -g 25",
         "hevc", true, true},
        // The third frame's first byte (the zero of its start code) is the
        // last of the packet that carries its PTS.
        {"H.264, a frame over several packets",
         "-f lavfi -i testsrc2=size=1280x720:rate=25 -t 2 -c:v libx264 -bf 0 -b:v 8M -g 25", "h264", false, false},
    };
    MediaTools::TempDir dir;
    std::mt19937 rng(94);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("t.vob");
        ASSERT_TRUE(makeStream(std::string(c.arguments) + " -f vob", path));
        const Bytes data = MediaTools::readFile(path);
        const std::vector<Pes> pes = pesPackets(data, 0xE0, 0xEF);
        const std::vector<int64_t> probed = probedVideoPts(path);
        size_t ownTimes = 0;
        std::vector<size_t> pieces = {data.size(), 2048};
        if (c.bytePieces)
            pieces.push_back(1);
        for (size_t piece : pieces) {
            for (bool reset : {false, true}) {
                SCOPED_TRACE("pieces of " + std::to_string(piece) + (reset ? ", after a reset" : ""));
                Driver driver(CStreamAnalyzer::createStreamAnalyzer(7));
                if (reset) {
                    feedPieces(driver, Bytes(data.begin(), data.begin() + data.size() / 2), piece, rng);
                    driver.window().clear();
                    driver.sink.frames.clear();
                }
                feedPieces(driver, data, piece, rng);
                driver.flush();
                const auto video = framesOfType(driver, 1);
                if (c.hevc)
                    expectFramesArePackets(video, path, c.rawFormat);
                else
                    expectVideoLikeFfprobe(video, path, false, c.rawFormat);
                const size_t own = expectOwnTimes(video, pes, probed);
                if (ownTimes == 0)
                    ownTimes = own;
                EXPECT_EQ(own, ownTimes);
            }
        }
        // Enough frames were judged by their packets' times.
        EXPECT_GE(ownTimes, 10u);
    }
}

} // namespace vl_test_PSStreamFfmpegTest
