// The WAV writer: the header written around the frames, its format taken
// from the first frame, refusals, the 4 GiB limit of the RIFF sizes, and
// files of ffmpeg-made sound that ffprobe, ffmpeg and mediainfo read back as
// the same samples.
#include <gtest/gtest.h>

#include <cstring>

#include "streampackage/tests/WriterTestSupport.h"
#include "streampackage/wavpacket/WavPacket.h"
#include "tests/support/MediaTools.h"

namespace vl_test_WavPacketTest {

using namespace Zolva::StreamPackage;
using namespace WriterTest;

namespace {

struct Writer {
    Writer()
    {
        out.attach(wav);
        wav.Init();
    }
    int audio(Bytes& data, int32_t encodeType = 16, int32_t rate = 8000, int32_t channels = 1)
    {
        SGFrameInfo d = audioFrame(data, encodeType, rate, 0);
        d.channels = channels;
        return wav.InputData(&d);
    }
    CWavPacket wav;
    Output out;
};

}  // namespace

TEST(WavPacket, HeaderIsWrittenAroundTheFrames)
{
    Writer w;
    ASSERT_EQ(w.wav.PackageBegin(nullptr, nullptr), kSGOk);
    Bytes frames[3] = {Bytes(320, 1), Bytes(320, 2), Bytes(320, 3)};
    for (Bytes& f : frames) {
        ASSERT_EQ(w.audio(f), kSGOk);
    }
    ASSERT_EQ(w.wav.PackageEnd(nullptr, nullptr), kSGOk);

    const std::vector<int64_t> positions = {0, 0, 44, 364, 684, 0};
    ASSERT_EQ(w.out.positions, positions);
    const uint32_t sizes[][2] = {{0xFFFFFFF8u, 0xFFFFFFD4u}, {36, 0}};
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(w.out.pieces[k].size(), 44u);
        EXPECT_EQ(le32(w.out.pieces[k], 4), sizes[k][0]) << k;
        EXPECT_EQ(le32(w.out.pieces[k], 40), sizes[k][1]) << k;
    }
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(w.out.pieces[2 + k], frames[k]);
    }
    // 16-bit PCM at 8 kHz, mono: the header that PCM of any kind once had.
    const Bytes header = {'R', 'I', 'F', 'F', 0xE4, 0x03, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                          16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0,
                          2, 0, 16, 0, 'd', 'a', 't', 'a', 0xC0, 0x03, 0, 0};
    EXPECT_EQ(w.out.pieces[5], header);
    EXPECT_EQ(w.out.file.size(), 1004u);
}

TEST(WavPacket, FormatComesFromTheFirstFrame)
{
    struct Case {
        const char* name;
        int32_t encodeType, rate, channels;
        uint16_t format, wantChannels;
        uint32_t wantRate, byteRate;
        uint16_t align, bits;
    } cases[] = {
        {"A-law", 14, 8000, 1, 6, 1, 8000, 8000, 1, 8},
        {"PCM 16 kHz stereo", 16, 16000, 2, 1, 2, 16000, 64000, 4, 16},
        {"nothing given", 16, 0, 0, 1, 1, 8000, 16000, 2, 16},
        {"channels past a block", 16, 44100, 40000, 1, 1, 44100, 88200, 2, 16},
        {"A-law, many channels", 14, 8000, 40000, 6, 40000, 8000, 320000000, 40000, 8},
        {"rate past the byte rate", 16, 0x7FFFFFFF, 2, 1, 2, 8000, 32000, 4, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w;
        w.wav.PackageBegin(nullptr, nullptr);
        Bytes first(64, 0x11);
        ASSERT_EQ(w.audio(first, c.encodeType, c.rate, c.channels), kSGOk);
        // What later frames say changes nothing.
        Bytes later(64, 0x22);
        ASSERT_EQ(w.audio(later, c.encodeType == 14 ? 16 : 14, 48000, 2), kSGOk);
        w.wav.PackageEnd(nullptr, nullptr);
        const Bytes& h = w.out.file;
        EXPECT_EQ(le16(h, 20), c.format);
        EXPECT_EQ(le16(h, 22), c.wantChannels);
        EXPECT_EQ(le32(h, 24), c.wantRate);
        EXPECT_EQ(le32(h, 28), c.byteRate);
        EXPECT_EQ(le16(h, 32), c.align);
        EXPECT_EQ(le16(h, 34), c.bits);
        EXPECT_EQ(le32(h, 40), 128u);
    }
}

TEST(WavPacket, RefusedFramesWriteNothing)
{
    Writer w;
    Bytes sound(320, 1);
    EXPECT_EQ(w.audio(sound), kSGBadFrame);
    EXPECT_EQ(w.wav.PackageEnd(nullptr, nullptr), kSGBadFrame);
    EXPECT_TRUE(w.out.pieces.empty());

    ASSERT_EQ(w.wav.PackageBegin(nullptr, nullptr), kSGOk);
    SGFrameInfo video = videoFrame(sound, 2, 0, 0);
    EXPECT_EQ(w.wav.InputData(&video), kSGRefused);
    EXPECT_EQ(w.audio(sound, 22), kSGRefused);
    EXPECT_EQ(w.audio(sound, 26), kSGRefused);
    EXPECT_EQ(w.wav.InputData(nullptr), kSGBadFrame);
    Bytes empty;
    EXPECT_EQ(w.audio(empty), kSGBadFrame);
    EXPECT_EQ(w.out.pieces.size(), 1u);
}

// Positions past 2 GiB stay where they belong, and the RIFF sizes end the
// file at 4 GiB.
TEST(WavPacket, FileEndsAtTheRiffLimit)
{
    Writer w;
    w.out.placeFile = false;
    w.wav.PackageBegin(nullptr, nullptr);
    Bytes sound(100, 1);
    ASSERT_EQ(w.audio(sound), kSGOk);
    w.wav.SetTotalForTest(0x80000000u + 44);
    ASSERT_EQ(w.audio(sound), kSGOk);
    EXPECT_EQ(w.out.positions.back(), int64_t(0x80000000u + 44));
    w.wav.SetTotalForTest(CWavPacket::kMaxFileSize - 100);
    ASSERT_EQ(w.audio(sound), kSGOk);
    EXPECT_EQ(w.out.positions.back(), int64_t(CWavPacket::kMaxFileSize - 100));
    Bytes one(1, 2);
    const size_t pieces = w.out.pieces.size();
    EXPECT_EQ(w.audio(one), kSGNoMemory);
    EXPECT_EQ(w.out.pieces.size(), pieces);
    w.wav.PackageEnd(nullptr, nullptr);
    EXPECT_EQ(le32(w.out.pieces.back(), 4), 0xFFFFFFFFu);
    EXPECT_EQ(le32(w.out.pieces.back(), 40), 0xFFFFFFFFu - 36);
}

TEST(WavFfmpeg, FilesReadBackAsTheirSamples)
{
    if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe") || !MediaTools::haveTool("mediainfo")) {
        GTEST_SKIP() << "ffmpeg or mediainfo not installed";
    }
    MediaTools::TempDir dir;
    const std::vector<MediaFrame> alaw = alawFrames(dir.path(), 1.0);
    writeFile(dir.file("given.alaw"), joined(alaw));
    struct Case {
        const char* name;
        std::vector<MediaFrame> frames;
        const char* codec;
        int rate;
        int channels;
        Bytes samples;
        const char* mediainfo;
    } cases[] = {
        {"pcm-8000-1", pcmFrames(dir.path(), 1.0), "pcm_s16le", 8000, 1, {}, "PCM"},
        {"pcm-16000-2", pcmFramesAt(dir.path(), 1.0, 16000, 2), "pcm_s16le", 16000, 2, {}, "PCM"},
        {"alaw-8000-1", alaw, "pcm_alaw", 8000, 1, decodedSamples(dir.file("given.alaw"), "-f alaw -ar 8000 -ac 1"),
         "ADPCM"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.samples.empty()) {
            c.samples = joined(c.frames);
        }
        ASSERT_FALSE(c.samples.empty());
        const std::string path = dir.file(std::string(c.name) + ".wav");
        const Bytes placed = packFile("WAV", {}, c.frames, path);
        EXPECT_EQ(MediaTools::readFile(path), placed);
        const Json::Value probe = MediaTools::parseJson(MediaTools::runCommand(
            "ffprobe -v error -show_format -show_streams -show_packets -of json '" + path + "'"));
        ASSERT_EQ(probe["streams"].size(), 1u);
        const Json::Value& s = probe["streams"][0];
        EXPECT_EQ(s["codec_name"].asString(), c.codec);
        EXPECT_EQ(s["sample_rate"].asString(), std::to_string(c.rate));
        EXPECT_EQ(s["channels"].asInt(), c.channels);
        EXPECT_EQ(decodeComplaints(path), "");
        EXPECT_EQ(decodedSamples(path), c.samples);
        EXPECT_EQ(mediainfoFormats(path), (std::vector<std::string>{"General:Wave", std::string("Audio:") + c.mediainfo}));
    }
}

} // namespace vl_test_WavPacketTest
