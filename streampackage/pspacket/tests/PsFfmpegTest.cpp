// Program streams of ffmpeg-made H.264, AAC and A-law, judged by ffprobe and
// ffmpeg: they find the streams, read the clocks, copy the video back to the
// bytes given and decode it to the same pictures without a warning.
#include <gtest/gtest.h>


#include "streampackage/tests/WriterTestSupport.h"
#include "tests/support/MediaTools.h"

namespace vl_test_PsFfmpegTest {

using namespace WriterTest;

namespace {

bool contains(const std::vector<std::string>& list, const std::string& s)
{
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Video as ffmpeg reads it back: the stream is there, its clocks step by one
// frame at 25 fps, and it holds exactly the frames given.
void expectVideoReadsBack(const std::string& path, const std::vector<MediaFrame>& video, const std::string& dir)
{
    Probe p = probe(path, "mpeg");
    EXPECT_TRUE(contains(p.codecs, "h264"));
    ASSERT_EQ(p.videoPts.size(), video.size());
    for (size_t k = 1; k < p.videoPts.size(); ++k) {
        EXPECT_EQ(p.videoPts[k] - p.videoPts[k - 1], 3600) << k;
        EXPECT_EQ(p.videoDts[k] - p.videoDts[k - 1], 3600) << k;
    }
    const Bytes given = joined(video);
    EXPECT_TRUE(copyVideo(path) == given);
    writeFile(dir + "/given.h264", given);
    const std::string md5 = decodedMd5(dir + "/given.h264", "h264");
    EXPECT_FALSE(md5.empty());
    EXPECT_EQ(decodedMd5(path), md5);
}

}  // namespace

TEST(PsFfmpeg, StandardAndZvpsWithAac)
{
    if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe")) {
        GTEST_SKIP() << "ffmpeg not installed";
    }
    MediaTools::TempDir dir;
    const std::vector<MediaFrame> video = h264Frames(dir.path(), 51);
    const std::vector<MediaFrame> audio = aacFrames(dir.path(), 2.0);
    ASSERT_EQ(video.size(), 50u);
    ASSERT_GT(audio.size(), 80u);
    for (const char* type : {"PS", "zvps"}) {
        SCOPED_TRACE(type);
        const std::string path = dir.file(std::string(type) + ".mpg");
        writeFile(path, packStream(type, video, audio));
        expectVideoReadsBack(path, video, dir.path());
        EXPECT_EQ(MediaTools::runCommand("ffmpeg -nostdin -v warning -f mpeg -i '" + path + "' -f null - 2>&1"), "");
        Probe p = probe(path, "mpeg");
        EXPECT_TRUE(contains(p.codecs, "aac"));
        ASSERT_EQ(p.audioPts.size(), audio.size());
        EXPECT_EQ(p.audioPts[0], p.videoPts[0]);
    }
}

TEST(PsFfmpeg, PlatformFlavoursWithG711)
{
    if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe")) {
        GTEST_SKIP() << "ffmpeg not installed";
    }
    MediaTools::TempDir dir;
    const std::vector<MediaFrame> video = h264Frames(dir.path(), 51);
    const std::vector<MediaFrame> audio = alawFrames(dir.path(), 2.0);
    ASSERT_EQ(audio.size(), 50u);
    for (const char* type : {"gaysps", "GDPS"}) {
        SCOPED_TRACE(type);
        const std::string path = dir.file(std::string(type) + ".mpg");
        const Bytes stream = packStream(type, video, audio);
        writeFile(path, stream);
        expectVideoReadsBack(path, video, dir.path());
        // ffmpeg takes stream type 0x90 for MPEG audio: the PES packets are
        // walked here instead.
        Bytes sound;
        for (const PsUnit& u : walkProgramStream(stream)) {
            if (u.id == 0xC0) {
                sound.insert(sound.end(), u.payload.begin(), u.payload.end());
            }
            if (std::string(type) == "GDPS") {
                EXPECT_EQ(u.size % 4, 0u) << "unit at " << u.offset;
            }
        }
        EXPECT_TRUE(sound == joined(audio));
    }
}

TEST(PsFfmpeg, ClockPassing32BitsKeepsIncreasing)
{
    if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe")) {
        GTEST_SKIP() << "ffmpeg not installed";
    }
    MediaTools::TempDir dir;
    // The 90 kHz clock of these time stamps passes 2^32 after about a second.
    const uint32_t start = uint32_t((uint64_t(1) << 32) / 90) - 2000;
    const std::vector<MediaFrame> video = h264Frames(dir.path(), 76, start);
    const std::string path = dir.file("late.mpg");
    writeFile(path, packStream("PS", video, {}));
    Probe p = probe(path, "mpeg");
    ASSERT_EQ(p.videoPts.size(), video.size());
    for (size_t k = 1; k < p.videoPts.size(); ++k) {
        EXPECT_EQ(p.videoPts[k] - p.videoPts[k - 1], 3600) << k;
    }
    EXPECT_GT(p.videoPts.back(), int64_t(1) << 32);
}

} // namespace vl_test_PsFfmpegTest
