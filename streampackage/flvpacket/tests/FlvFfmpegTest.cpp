// FLV files and streams of ffmpeg-made H.264 with AAC or PCM, judged by
// ffprobe, ffmpeg and mediainfo: streams and codecs, time stamps, the
// duration the metadata gives, a silent decode, the video copied back out as
// Annex B decoding like the input, and the sound decoded back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "streampackage/tests/WriterTestSupport.h"
#include "tests/support/MediaTools.h"

namespace vl_test_FlvFfmpegTest {

using namespace WriterTest;

namespace {

bool haveTools()
{
    return MediaTools::haveTool("ffmpeg") && MediaTools::haveTool("ffprobe") && MediaTools::haveTool("mediainfo");
}

// The video as the bitstream filter gives it back in Annex B form, decoded.
std::string annexBCopyMd5(const std::string& path)
{
    const std::string copy = path + ".h264";
    MediaTools::runCommand("ffmpeg -nostdin -v error -y -i '" + path +
                           "' -map 0:v -c copy -bsf:v h264_mp4toannexb -f h264 '" + copy + "'");
    return decodedMd5(copy, "h264");
}

// "duration" of the file's onMetaData tag, which lies behind the 13-byte
// header: the first property, its number behind marker and name.
double metaDataDuration(const Bytes& file)
{
    const size_t at = 13 + 11 + 13 + 5 + 2 + 8 + 1;
    uint64_t bits = 0;
    for (size_t k = 0; k < 8; ++k) {
        bits = bits << 8 | file.at(at + k);
    }
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

}  // namespace

TEST(FlvFfmpeg, FilesOfH264WithAacOrPcmReadBack)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg or mediainfo not installed";
    }
    MediaTools::TempDir dir;
    const std::vector<MediaFrame> video = h264Frames(dir.path(), 50);
    writeFile(dir.file("given.h264"), joined(video));
    const std::string md5 = decodedMd5(dir.file("given.h264"), "h264");
    ASSERT_FALSE(md5.empty());
    const std::vector<MediaFrame> aac = aacFrames(dir.path(), 2.0);
    writeFile(dir.file("given.aac"), joined(aac));
    const std::vector<MediaFrame> pcm = pcmFramesAt(dir.path(), 2.0, 22000, 1);
    struct Case {
        const char* name;
        const std::vector<MediaFrame>* audio;
        const char* codec;
        const char* mediainfo;
        Bytes samples;
        int64_t audioStep;  // ms between audio tags, to be rounded down
        double audioStepExact;
    } cases[] = {
        {"aac", &aac, "aac", "AAC", decodedSamples(dir.file("given.aac")), 21, 1024000.0 / 48000},
        {"pcm", &pcm, "pcm_s16le", "PCM", joined(pcm), 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.samples.empty());
        const std::string path = dir.file(std::string(c.name) + ".flv");
        const Bytes placed = packFile("FLV", video, *c.audio, path);
        EXPECT_EQ(MediaTools::readFile(path), placed);

        const Json::Value probe = MediaTools::parseJson(MediaTools::runCommand(
            "ffprobe -v error -show_format -show_streams -show_packets -of json '" + path + "'"));
        ASSERT_EQ(probe["streams"].size(), 2u);
        EXPECT_EQ(probe["streams"][0]["codec_name"].asString(), "h264");
        EXPECT_EQ(probe["streams"][1]["codec_name"].asString(), c.codec);
        const double duration = std::stod(probe["format"]["duration"].asString());
        EXPECT_DOUBLE_EQ(metaDataDuration(placed), video.size() / 25.0);
        EXPECT_NEAR(duration, metaDataDuration(placed), 0.0005);

        const std::vector<int64_t> videoTimes = packetTimes(path, "v:0");
        ASSERT_EQ(videoTimes.size(), video.size());
        for (size_t k = 0; k < videoTimes.size(); ++k) {
            EXPECT_EQ(videoTimes[k], int64_t(40 * k)) << k;
        }
        // Audio from the first video key frame on, on its own clock.
        const std::vector<int64_t> audioTimes = packetTimes(path, "a:0");
        ASSERT_EQ(audioTimes.size(), c.audio->size());
        for (size_t k = 0; k < audioTimes.size(); ++k) {
            EXPECT_EQ(audioTimes[k], int64_t(std::floor(c.audioStepExact * double(k) + 1e-9))) << k;
        }
        EXPECT_EQ(decodeComplaints(path), "");
        EXPECT_EQ(annexBCopyMd5(path), md5);
        EXPECT_EQ(decodedMd5(path), md5);
        EXPECT_EQ(mediainfoFormats(path),
                  (std::vector<std::string>{"General:Flash Video", "Video:AVC", std::string("Audio:") + c.mediainfo}));
        EXPECT_EQ(decodedSamples(path), c.samples);
    }
}

TEST(FlvFfmpeg, StreamReadsAsItArrives)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg or mediainfo not installed";
    }
    MediaTools::TempDir dir;
    // The stream starts where a viewer joins: in front of a P frame, with
    // sound already coming.
    std::vector<MediaFrame> video = h264Frames(dir.path(), 60);
    const std::vector<MediaFrame> audio = aacFrames(dir.path(), 2.4);
    const std::string path = dir.file("stream.flv");
    writeFile(path, packStream("flv", std::vector<MediaFrame>(video.begin() + 1, video.end()), audio));
    EXPECT_EQ(decodeComplaints(path), "");
    const std::vector<MediaFrame> shown(video.begin() + 25, video.end());
    writeFile(dir.file("shown.h264"), joined(shown));
    EXPECT_EQ(decodedMd5(path), decodedMd5(dir.file("shown.h264"), "h264"));
    EXPECT_FALSE(packetTimes(path, "a:0").empty());
}

} // namespace vl_test_FlvFfmpegTest
