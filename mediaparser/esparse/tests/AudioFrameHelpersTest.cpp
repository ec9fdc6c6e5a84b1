// Audio frame counting and durations (checked against ffmpeg-made ADTS and
// MP2 streams), the ADTS header, the box-type search and the length-prefix
// rewrite.
#include <gtest/gtest.h>

#include <cstring>

#include "mediaparser/esparse/AudioFrameHelpers.h"
#include "tests/support/MediaTools.h"

namespace vl_test_AudioFrameHelpersTest {

using namespace Zolva::StreamParser;

namespace {

std::vector<uint8_t> adtsFrame(int length, uint8_t second = 0xF1)
{
    std::vector<uint8_t> f(size_t(length), 0x11);
    f[0] = 0xFF;
    f[1] = second;
    f[2] = 0x50;
    f[3] = uint8_t(0x80 | ((length >> 11) & 3));
    f[4] = uint8_t(length >> 3);
    f[5] = uint8_t((length & 7) << 5 | 0x1F);
    return f;
}

} // namespace

TEST(AudioFrameHelpers, AdtsCountingAndHeader)
{
    std::vector<uint8_t> two = adtsFrame(200);
    std::vector<uint8_t> b = adtsFrame(180);
    two.insert(two.end(), b.begin(), b.end());
    EXPECT_EQ(countADTSFrames(two.data(), int(two.size())), 2);
    std::vector<uint8_t> crc = adtsFrame(200, 0xF9);
    EXPECT_EQ(countADTSFrames(crc.data(), int(crc.size())), 0);
    EXPECT_EQ(countADTSFrames(nullptr, 100), 0);
    EXPECT_EQ(countADTSFrames(two.data(), 5), 0);
    two[3] &= 0xFC;
    two[4] = 0;
    two[5] &= 0x1F; // length 0 ends the count
    EXPECT_EQ(countADTSFrames(two.data(), int(two.size())), 0);

    const uint8_t config[2] = {0x12, 0x10};
    uint8_t hdr[7];
    ASSERT_EQ(buildADTSHeader(config, 2, 100, hdr), 0);
    const uint8_t expected[7] = {0xFF, 0xF1, 0x50, 0x80, 0x0D, 0x7F, 0xFC};
    EXPECT_EQ(std::memcmp(hdr, expected, 7), 0);
    EXPECT_EQ(buildADTSHeader(config, 1, 100, hdr), -1);
    EXPECT_EQ(buildADTSHeader(nullptr, 2, 100, hdr), -1);
}

TEST(AudioFrameHelpers, MpegAudioTables)
{
    EXPECT_EQ(mpegAudioSamplesPerFrame(3, 1), 1152);
    EXPECT_EQ(mpegAudioSamplesPerFrame(3, 3), 384);
    EXPECT_EQ(mpegAudioSamplesPerFrame(2, 1), 576);
    EXPECT_EQ(mpegAudioSamplesPerFrame(0, 2), 1152);
    EXPECT_EQ(mpegAudioSamplesPerFrame(1, 2), 0);
    EXPECT_EQ(mpegAudioSamplesPerFrame(3, 0), 0);
    EXPECT_EQ(mpegAudioBitrate(1, 2, 10), 192);
    EXPECT_EQ(mpegAudioBitrate(2, 2, 14), 160);
    EXPECT_EQ(mpegAudioBitrate(25, 2, 1), 8);
    EXPECT_EQ(mpegAudioBitrate(1, 3, 10), 0);
    EXPECT_EQ(mpegAudioBitrate(1, 2, 15), 0);
    EXPECT_EQ(mpegAudioBitrate(1, 2, 0), 0);
    const uint8_t header[4] = {0xFF, 0xFD, 0xA4, 0xC4};
    EXPECT_EQ(countMpegAudioFrames(header, 4, 0), 0); // no division by a zero rate
}

TEST(AudioFrameHelpers, CountsAndDurationsMatchFfmpegStreams)
{
    using namespace MediaTools;
    if (!haveTool("ffmpeg") || !haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    struct Case {
        const char* name;
        const char* encode;
        int sampleRate;
        int encodeType;
        double samplesPerFrame;
    } cases[] = {
        {"aac", "-c:a aac -f adts", 44100, 26, 1024},
        {"mp2 48k", "-c:a mp2 -b:a 192k -f mp2", 48000, 31, 1152},
        {"mp2 22k", "-c:a mp2 -b:a 64k -f mp2", 22050, 31, 1152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string out = dir.file("a.bin");
        int rc = 0;
        runCommand("ffmpeg -nostdin -v error -y -f lavfi -i sine=sample_rate=" + std::to_string(c.sampleRate) +
                " -t 1 " + c.encode + " -threads 1 '" + out + "' 2>&1",
            &rc);
        ASSERT_EQ(rc, 0);
        std::vector<uint8_t> d = readFile(out);
        int packets = std::stoi(runCommand("ffprobe -v error -count_packets -show_entries stream=nb_read_packets "
                                    "-of csv=p=0 '" + out + "'"));
        int counted = c.encodeType == 26 ? countADTSFrames(d.data(), int(d.size()))
                                         : countMpegAudioFrames(d.data(), int(d.size()), c.sampleRate);
        EXPECT_EQ(counted, packets);
        SP_FRAME_INFO info{};
        info.frametype = 2;
        info.encodetype = c.encodeType;
        info.samplespersec = c.sampleRate;
        info.bodyptr = d.data();
        info.framebodylen = int(d.size());
        EXPECT_DOUBLE_EQ(audioFrameDuration(info), packets * c.samplesPerFrame * 1000.0 / c.sampleRate);
    }
}

TEST(AudioFrameHelpers, PcmDurations)
{
    SP_FRAME_INFO info{};
    info.framebodylen = 1600;
    info.samplespersec = 8000;
    struct Case {
        int encodeType;
        double ms;
    } cases[] = {{16, 100.0}, {7, 200.0}, {14, 200.0}, {22, 200.0}, {99, 0.0}};
    for (const Case& c : cases) {
        info.encodetype = c.encodeType;
        EXPECT_DOUBLE_EQ(audioFrameDuration(info), c.ms) << c.encodeType;
    }
    info.samplespersec = 0;
    info.encodetype = 16;
    EXPECT_EQ(audioFrameDuration(info), 0.0);
}

TEST(AudioFrameHelpers, FindFourCCAndLengthPrefixRewrite)
{
    const uint8_t box[] = {0, 0, 0, 108, 'm', 'v', 'h', 'd', 0, 0};
    EXPECT_EQ(findFourCC("mvhd", box, sizeof box), 0);
    EXPECT_EQ(findFourCC("trak", box, sizeof box), -1);
    EXPECT_EQ(findFourCC("mvhd", box, 7), -1);
    const uint8_t early[] = {'m', 'v', 'h', 'd', 0, 0, 0, 0};
    EXPECT_EQ(findFourCC("mvhd", early, sizeof early), -1); // no size field in front

    std::vector<uint8_t> au = {0, 0, 0, 2, 0x65, 0x88, 0, 0, 0, 1, 0x41, 0, 0, 0, 9, 0x01};
    annexBFromLengthPrefixed(au.data(), au.data() + au.size());
    std::vector<uint8_t> expected = {0, 0, 0, 1, 0x65, 0x88, 0, 0, 0, 1, 0x41, 0, 0, 0, 9, 0x01};
    EXPECT_EQ(au, expected); // the third prefix runs past the end and stays
    std::vector<uint8_t> bad = {0x80, 0, 0, 1, 0x65};
    annexBFromLengthPrefixed(bad.data(), bad.data() + bad.size());
    EXPECT_EQ(bad[0], 0x80);
}

} // namespace vl_test_AudioFrameHelpersTest
