// Transport streams of ffmpeg-made H.264 and AAC, judged by ffprobe and
// ffmpeg: the program and its PIDs (a PAT or PMT with a wrong CRC loses the
// program), a clean decode of the same pictures, and clocks that keep
// increasing from 0 and across 2^32.
#include <gtest/gtest.h>

#include <set>

#include "streampackage/tests/WriterTestSupport.h"
#include "tests/support/MediaTools.h"

namespace vl_test_TsFfmpegTest {

using namespace WriterTest;

namespace {

Json::Value probePrograms(const std::string& path)
{
    return MediaTools::parseJson(MediaTools::runCommand("ffprobe -v error -show_programs -of json '" + path + "'"));
}

bool haveTools()
{
    return MediaTools::haveTool("ffmpeg") && MediaTools::haveTool("ffprobe");
}

// Every PES starts with a PCR 900 ticks before its DTS (its PTS for audio),
// modulo 2^33.
void expectPcrLeads(const Bytes& stream)
{
    TsWalk walk = walkTransportStream(stream);
    EXPECT_EQ(walk.continuityErrors, 0);
    size_t pes = 0;
    for (const TsUnit& u : walk.units) {
        if (u.pid != 0x12 && u.pid != 0x13) {
            continue;
        }
        ++pes;
        const int64_t clock = u.dts >= 0 ? u.dts : u.pts;
        EXPECT_EQ(u.pcr, (clock - 900) & ((int64_t(1) << 33) - 1)) << "PES " << pes;
    }
    EXPECT_GT(pes, 0u);
}

}  // namespace

TEST(TsFfmpeg, ProgramStreamsAndDecode)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg not installed";
    }
    MediaTools::TempDir dir;
    const std::vector<MediaFrame> video = h264Frames(dir.path(), 51);
    const std::vector<MediaFrame> audio = aacFrames(dir.path(), 2.0);
    ASSERT_EQ(video.size(), 50u);
    const std::string path = dir.file("out.ts");
    const Bytes stream = packStream("TS", video, audio);
    writeFile(path, stream);

    const Json::Value programs = probePrograms(path)["programs"];
    ASSERT_EQ(programs.size(), 1u);
    const Json::Value& program = programs[0];
    EXPECT_EQ(program["program_num"].asInt(), 1);
    EXPECT_EQ(program["pmt_pid"].asInt(), 16);
    EXPECT_EQ(program["pcr_pid"].asInt(), 18);
    std::set<std::string> streams;
    for (const Json::Value& s : program["streams"]) {
        streams.insert(s["id"].asString() + " " + s["codec_name"].asString());
    }
    EXPECT_EQ(streams, (std::set<std::string>{"0x12 h264", "0x13 aac"}));

    int rc = -1;
    EXPECT_EQ(MediaTools::runCommand("ffmpeg -nostdin -v warning -i '" + path + "' -f null - 2>&1", &rc), "");
    EXPECT_EQ(rc, 0);

    writeFile(dir.file("given.h264"), joined(video));
    const std::string md5 = decodedMd5(dir.file("given.h264"), "h264");
    EXPECT_FALSE(md5.empty());
    EXPECT_EQ(decodedMd5(path), md5);

    Probe p = probe(path, "mpegts");
    ASSERT_EQ(p.videoPts.size(), video.size());
    EXPECT_EQ(p.videoPts[0], 0);
    for (size_t k = 1; k < p.videoPts.size(); ++k) {
        EXPECT_EQ(p.videoPts[k] - p.videoPts[k - 1], 3600) << k;
    }
    EXPECT_EQ(p.audioPts.size(), audio.size());
    expectPcrLeads(stream);
}

TEST(TsFfmpeg, ClockPassing32BitsKeepsIncreasing)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg not installed";
    }
    MediaTools::TempDir dir;
    const uint32_t start = uint32_t((uint64_t(1) << 32) / 90) - 1000;
    const std::vector<MediaFrame> video = h264Frames(dir.path(), 51, start);
    const std::vector<MediaFrame> audio = aacFrames(dir.path(), 2.0, start);
    const std::string path = dir.file("late.ts");
    const Bytes stream = packStream("TS", video, audio);
    writeFile(path, stream);
    Probe p = probe(path, "mpegts");
    ASSERT_EQ(p.videoPts.size(), video.size());
    for (size_t k = 1; k < p.videoPts.size(); ++k) {
        EXPECT_EQ(p.videoPts[k] - p.videoPts[k - 1], 3600) << k;
    }
    for (size_t k = 1; k < p.audioPts.size(); ++k) {
        EXPECT_GT(p.audioPts[k], p.audioPts[k - 1]) << k;
    }
    EXPECT_GT(p.videoPts.back(), int64_t(1) << 32);
    expectPcrLeads(stream);
}

} // namespace vl_test_TsFfmpegTest
