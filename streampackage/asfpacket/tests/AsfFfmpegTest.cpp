// ASF files and streams of ffmpeg-made video and audio, judged by ffprobe,
// ffmpeg and mediainfo: the streams and codecs, every frame back as one
// packet, a silent decode of the same pictures and the same sound.
#include <gtest/gtest.h>

#include "streampackage/tests/WriterTestSupport.h"
#include "tests/support/MediaTools.h"

namespace vl_test_AsfFfmpegTest {

using namespace WriterTest;

namespace {

bool haveTools()
{
    return MediaTools::haveTool("ffmpeg") && MediaTools::haveTool("ffprobe") && MediaTools::haveTool("mediainfo");
}

// ffmpeg's MPEG-4 repeats a 41- to 54-byte configuration (sequence, visual
// object, user data, group) in front of every key picture, more than an ASF
// stream's properties hold. A camera's stream, with only the video object
// and its layer in front, is made from it by dropping the other headers.
Bytes trimMpeg4(const Bytes& frame)
{
    Bytes out;
    size_t p = 0;
    while (p < frame.size()) {
        size_t next = p + 4;
        while (next + 3 < frame.size() && !(frame[next] == 0 && frame[next + 1] == 0 && frame[next + 2] == 1)) {
            ++next;
        }
        if (next + 3 >= frame.size()) {
            next = frame.size();
        }
        const uint8_t code = p + 3 < frame.size() ? frame[p + 3] : 0;
        if (code != 0xB0 && code != 0xB5 && code != 0xB2 && code != 0xB3) {
            out.insert(out.end(), frame.begin() + std::ptrdiff_t(p), frame.begin() + std::ptrdiff_t(next));
        }
        p = next;
    }
    return out;
}

std::string videoMd5(const std::string& dir, const std::string& codec, const std::vector<MediaFrame>& video)
{
    const std::string path = dir + "/given-" + codec;
    writeFile(path, joined(video));
    return decodedMd5(path, codec == "h264" ? "h264" : codec == "mpeg4" ? "m4v" : "mjpeg");
}

}  // namespace

TEST(AsfFfmpeg, FileOfEachVideoAndAudioCodecReadsBack)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg or mediainfo not installed";
    }
    MediaTools::TempDir dir;
    const std::vector<MediaFrame> pcm = pcmFrames(dir.path(), 2.0);
    const std::vector<MediaFrame> alaw = alawFrames(dir.path(), 2.0);
    const std::vector<MediaFrame> aac = aacFrames(dir.path(), 2.0);
    writeFile(dir.file("given.s16le"), joined(pcm));
    writeFile(dir.file("given.alaw"), joined(alaw));
    writeFile(dir.file("given.aac"), joined(aac));
    const Bytes pcmSamples = joined(pcm);
    const Bytes alawSamples = decodedSamples(dir.file("given.alaw"), "-f alaw -ar 8000 -ac 1");
    const Bytes aacSamples = decodedSamples(dir.file("given.aac"));
    ASSERT_FALSE(alawSamples.empty());
    ASSERT_FALSE(aacSamples.empty());

    VideoInput h264;
    VideoInput mpeg4;
    mpeg4.codec = "mpeg4";
    VideoInput mjpeg;
    mjpeg.codec = "mjpeg";
    std::vector<MediaFrame> mpeg4Frames = videoFrames(dir.path(), mpeg4);
    for (MediaFrame& f : mpeg4Frames) {
        f.bytes = trimMpeg4(f.bytes);
    }
    struct Case {
        const char* name;
        std::vector<MediaFrame> video;
        const char* codec;
        const char* mediainfoVideo;
        const std::vector<MediaFrame>* audio;
        const char* audioCodec;
        const char* mediainfoAudio;
        const Bytes* samples;
    } cases[] = {
        {"h264-pcm", videoFrames(dir.path(), h264), "h264", "AVC", &pcm, "pcm_s16le", "PCM", &pcmSamples},
        {"h264-alaw", videoFrames(dir.path(), h264), "h264", "AVC", &alaw, "pcm_alaw", "ADPCM", &alawSamples},
        {"h264-aac", videoFrames(dir.path(), h264), "h264", "AVC", &aac, "aac", "AAC", &aacSamples},
        {"mpeg4-aac", mpeg4Frames, "mpeg4", "MPEG-4 Visual", &aac, "aac", "AAC", &aacSamples},
        {"mjpeg-alaw", videoFrames(dir.path(), mjpeg), "mjpeg", "JPEG", &alaw, "pcm_alaw", "ADPCM", &alawSamples},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.video.size(), 49u);
        const std::string md5 = videoMd5(dir.path(), c.codec, c.video);
        ASSERT_FALSE(md5.empty());
        const std::string path = dir.file(std::string(c.name) + ".asf");
        const Bytes placed = packFile("ASF", c.video, *c.audio, path);
        EXPECT_EQ(MediaTools::readFile(path), placed);

        const Probe p = probe(path, "asf");
        EXPECT_EQ(p.codecs, (std::vector<std::string>{c.codec, c.audioCodec}));
        const std::vector<int64_t> times = packetTimes(path, "v:0");
        ASSERT_EQ(times.size(), c.video.size());
        for (size_t k = 0; k < times.size(); ++k) {
            EXPECT_EQ(times[k], int64_t(k * 40)) << k;
        }
        EXPECT_EQ(p.audioPts.size(), c.audio->size());
        EXPECT_EQ(decodeComplaints(path), "");
        EXPECT_EQ(decodedMd5(path), md5);
        EXPECT_EQ(decodedSamples(path), *c.samples);
        const std::vector<std::string> formats = mediainfoFormats(path);
        ASSERT_EQ(formats.size(), 3u);
        EXPECT_EQ(formats[0], "General:Windows Media");
        EXPECT_EQ(formats[1], std::string("Video:") + c.mediainfoVideo);
        EXPECT_EQ(formats[2], std::string("Audio:") + c.mediainfoAudio);
    }
}

// The stream as a viewer joins it: each delivery appended to the last, read
// as one ASF broadcast.
TEST(AsfFfmpeg, StreamReadsAsOneBroadcast)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg or mediainfo not installed";
    }
    MediaTools::TempDir dir;
    const std::vector<MediaFrame> video = h264Frames(dir.path(), 50);
    const std::vector<MediaFrame> audio = pcmFramesAt(dir.path(), 2.0, 16000, 1);
    const std::string path = dir.file("stream.asf");
    writeFile(path, packStream("asf", video, audio));
    EXPECT_EQ(decodeComplaints(path), "");
    EXPECT_EQ(decodedMd5(path), videoMd5(dir.path(), "h264", video));
    EXPECT_EQ(packetTimes(path, "v:0").size(), video.size());
    // The stream's audio is declared before any comes: 16-bit PCM at 16 kHz,
    // mono, which this audio is.
    EXPECT_EQ(decodedSamples(path), joined(audio));
}

} // namespace vl_test_AsfFfmpegTest
