// AVI files of ffmpeg-made video and audio, judged by ffprobe, ffmpeg and
// mediainfo: the streams and codecs, a silent decode of the same pictures,
// the H.264 copied back out byte for byte, and an OpenDML chain of RIFF lists
// read frame by frame in order.
#include <gtest/gtest.h>


#include "streampackage/avipacket/AviPacket.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "tests/support/MediaTools.h"

namespace vl_test_AviFfmpegTest {

using namespace WriterTest;

namespace {

bool haveTools()
{
    return MediaTools::haveTool("ffmpeg") && MediaTools::haveTool("ffprobe") && MediaTools::haveTool("mediainfo");
}

std::string inputMd5(const std::string& dir, const VideoInput& input, const std::vector<MediaFrame>& video)
{
    const std::string path = dir + "/given." + input.codec;
    writeFile(path, joined(video));
    return decodedMd5(path, input.codec == "h264" ? "h264" : "m4v");
}

// The frames through the writer itself (to reach its RIFF limit), placed at
// their file offsets.
Bytes writeDirect(uint64_t riffLimit, const std::vector<MediaFrame>& video, const std::vector<MediaFrame>& audio)
{
    Zolva::StreamPackage::CAviPacket avi(Zolva::StreamPackage::CAviPacket::kTypeCode, nullptr, riffLimit);
    Output out;
    out.attach(avi);
    avi.Init();
    avi.PackageBegin(nullptr, nullptr);
    auto input = [&avi](MediaFrame f) {
        SGFrameInfo d{};
        d.frame_pointer = f.bytes.data();
        d.frame_size = int32_t(f.bytes.size());
        Zolva::StreamPackage::buildFrameInfo(f.map, d);
        EXPECT_EQ(avi.InputData(&d), 0);
    };
    size_t a = 0;
    for (const MediaFrame& f : video) {
        for (; a < audio.size() && audio[a].map.at("timestamp") < f.map.at("timestamp"); ++a) {
            input(audio[a]);
        }
        input(f);
    }
    for (; a < audio.size(); ++a) {
        input(audio[a]);
    }
    avi.PackageEnd(nullptr, nullptr);
    return out.file;
}

}  // namespace

TEST(AviFfmpeg, VideoAndAudioCodecsReadBack)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg or mediainfo not installed";
    }
    MediaTools::TempDir dir;
    struct Audio {
        const char* name;
        std::vector<MediaFrame> frames;
        const char* codec;
        const char* mediainfo;
    } audios[] = {
        {"pcm", pcmFrames(dir.path(), 2.0), "pcm_s16le", "PCM"},
        {"alaw", alawFrames(dir.path(), 2.0), "pcm_alaw", "ADPCM"},
        {"aac", aacFrames(dir.path(), 2.0), "aac", "AAC"},
    };
    for (const char* codec : {"h264", "mpeg4"}) {
        VideoInput input;
        input.codec = codec;
        const std::vector<MediaFrame> video = videoFrames(dir.path(), input);
        ASSERT_GE(video.size(), 49u);
        const std::string md5 = inputMd5(dir.path(), input, video);
        ASSERT_FALSE(md5.empty());
        for (const Audio& audio : audios) {
            SCOPED_TRACE(std::string(codec) + " with " + audio.name);
            const std::string path = dir.file(std::string(codec) + "-" + audio.name + ".avi");
            const Bytes placed = packFile("AVI", video, audio.frames, path);
            EXPECT_EQ(MediaTools::readFile(path), placed);

            const Probe p = probe(path, "avi");
            EXPECT_EQ(p.codecs, (std::vector<std::string>{codec, audio.codec}));
            // AVI knows decode order only: packets carry a DTS, no PTS.
            ASSERT_EQ(p.videoDts.size(), video.size());
            for (size_t k = 0; k < p.videoDts.size(); ++k) {
                EXPECT_EQ(p.videoDts[k], int64_t(k)) << k;
            }
            EXPECT_FALSE(p.audioPts.empty());
            EXPECT_EQ(decodeComplaints(path), "");
            EXPECT_EQ(decodedMd5(path), md5);
            const std::vector<std::string> formats = mediainfoFormats(path);
            ASSERT_EQ(formats.size(), 3u);
            EXPECT_EQ(formats[0], "General:AVI");
            EXPECT_EQ(formats[1], std::string("Video:") + (input.codec == "h264" ? "AVC" : "MPEG-4 Visual"));
            EXPECT_EQ(formats[2], std::string("Audio:") + audio.mediainfo);
            if (input.codec == "h264") {
                EXPECT_EQ(copyVideo(path), joined(video));
            }
        }
    }
}

// With 64 KiB lists every list is indexed; with 2000-byte lists there are
// more lists than a super index holds, and the frames past its 62 entries are
// still found.
TEST(AviFfmpeg, OpenDmlChainReadsEveryFrameInOrder)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg or mediainfo not installed";
    }
    MediaTools::TempDir dir;
    const std::vector<MediaFrame> video = h264Frames(dir.path(), 101);
    const std::vector<MediaFrame> audio = aacFrames(dir.path(), 4.0);
    writeFile(dir.file("given.h264"), joined(video));
    const std::string md5 = decodedMd5(dir.file("given.h264"), "h264");
    for (const uint64_t limit : {64 * 1024, 2000}) {
        SCOPED_TRACE(limit);
        const std::string path = dir.file("odml-" + std::to_string(limit) + ".avi");
        writeFile(path, writeDirect(limit, video, audio));
        const Probe p = probe(path, "avi");
        ASSERT_EQ(p.videoDts.size(), video.size());
        for (size_t k = 0; k < p.videoDts.size(); ++k) {
            EXPECT_EQ(p.videoDts[k], int64_t(k)) << k;
        }
        EXPECT_EQ(p.audioPts.size(), audio.size());
        EXPECT_EQ(decodeComplaints(path), "");
        EXPECT_EQ(decodedMd5(path), md5);
        EXPECT_EQ(copyVideo(path), joined(video));
    }
}

} // namespace vl_test_AviFfmpegTest
