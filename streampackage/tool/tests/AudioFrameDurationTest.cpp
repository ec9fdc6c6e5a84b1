#include "streampackage/tool/AudioFrameDuration.h"

#include <gtest/gtest.h>

#include <vector>

#include "streampackage/tool/FrameDescriptor.h"
#include "tests/support/MediaTools.h"

namespace vl_test_AudioFrameDurationTest {

using namespace Zolva::StreamPackage;
using Bytes = std::vector<uint8_t>;

namespace {

// ADTS header of a frame of `length` bytes (MPEG-4, AAC LC, 48 kHz, stereo);
// `crc` writes the protection-present form FF F0.
Bytes adtsFrame(size_t length, bool crc = false)
{
    Bytes f(length < 7 ? 7 : length, 0x11);
    f[0] = 0xFF;
    f[1] = crc ? 0xF0 : 0xF1;
    f[2] = 0x4C;
    f[3] = uint8_t(0x80 | ((length >> 11) & 3));
    f[4] = uint8_t(length >> 3);
    f[5] = uint8_t(((length & 7) << 5) | 0x1F);
    f[6] = 0xFC;
    return f;
}

double duration(int32_t encodeType, int32_t sampleRate, Bytes& bytes)
{
    SGFrameInfo d{};
    d.frame_type = 2;
    d.encode_type = encodeType;
    d.sample_rate = sampleRate;
    d.frame_pointer = bytes.data();
    d.frame_size = int32_t(bytes.size());
    return GetAudioFrameDuration(&d);
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

}  // namespace

TEST(AudioFrameDuration, ByEncodeType)
{
    // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz: an MP3 frame is not counted.
    Bytes mp3(417, 0);
    mp3[0] = 0xFF;
    mp3[1] = 0xFB;
    mp3[2] = 0x90;
    // A zero-length ADTS header is stepped over; the frame behind it counts.
    Bytes zeroLength = concat({adtsFrame(0), adtsFrame(300)});
    zeroLength[3] &= 0xFC;
    zeroLength[4] = 0;
    zeroLength[5] &= 0x1F;
    struct Case {
        const char* name;
        int32_t encodeType;
        int32_t rate;
        Bytes bytes;
        double ms;
    } cases[] = {
        {"AAC, one ADTS frame, 48 kHz", 26, 48000, adtsFrame(300), 1024000.0 / 48000},
        {"AAC, two ADTS frames", 26, 48000, concat({adtsFrame(200), adtsFrame(300)}), 2048000.0 / 48000},
        {"ADTS with CRC", 26, 48000, adtsFrame(300, true), 0},
        {"ADTS zero-length header", 26, 48000, zeroLength, 1024000.0 / 48000},
        {"G.711 A-law", 14, 8000, Bytes(320, 0xD5), 40},
        {"G.711 mu-law", 22, 8000, Bytes(320, 0xFF), 40},
        {"encode type 7", 7, 8000, Bytes(160, 0), 20},
        {"PCM16", 16, 8000, Bytes(320, 0), 20},
        {"MP3", 31, 44100, mp3, 0},
        {"sample rate 0", 14, 0, Bytes(320, 0xD5), 0},
        {"encode type not handled", 33, 8000, Bytes(320, 0), 0},
    };
    for (Case& c : cases) {
        EXPECT_NEAR(duration(c.encodeType, c.rate, c.bytes), c.ms, 1e-9) << c.name;
    }
    EXPECT_EQ(GetAudioFrameDuration(nullptr), 0);
}

TEST(AudioFrameDuration, MpegAudioWalk)
{
    // MPEG-1 Layer II, 192 kbit/s, 48 kHz: 576 bytes and 1152 samples a frame.
    Bytes frame(576, 0x55);
    frame[0] = 0xFF;
    frame[1] = 0xFD;
    frame[2] = 0xA4;
    Bytes three = concat({frame, frame, frame});
    int version = -1, layer = -1;
    EXPECT_EQ(CountMpegAudioFrames(three.data(), three.size(), 48000, &version, &layer), 3u);
    EXPECT_EQ(version, 3);
    EXPECT_EQ(layer, 2);
    EXPECT_NEAR(duration(31, 48000, frame), 24, 1e-9);

    // No sample rate, or one so large that a frame would be 0 bytes long:
    // nothing is counted and the walk ends.
    EXPECT_EQ(CountMpegAudioFrames(three.data(), three.size(), 0, &version, &layer), 0u);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(CountMpegAudioFrames(three.data(), three.size(), 0x7FFFFFFF, &version, &layer), 0u);
    EXPECT_EQ(duration(31, 0x7FFFFFFF, frame), 0);

    // The reserved version keeps the one of the header before.
    Bytes reserved = frame;
    reserved[1] = 0xED;
    Bytes mixed = concat({frame, reserved});
    EXPECT_EQ(CountMpegAudioFrames(mixed.data(), mixed.size(), 48000, &version, &layer), 2u);
    EXPECT_EQ(CountMpegAudioFrames(reserved.data(), reserved.size(), 48000, &version, &layer), 0u);

    EXPECT_EQ(GetMpegAudioSamplesPerFrame(2, 1), 576);
    EXPECT_EQ(GetMpegAudioSamplesPerFrame(0, 3), 384);
    EXPECT_EQ(GetMpegAudioSamplesPerFrame(1, 2), 0);
    EXPECT_EQ(GetMpegAudioBitrate(3, 2, 14), 384);
    EXPECT_EQ(GetMpegAudioBitrate(2, 2, 14), 160);
    EXPECT_EQ(GetMpegAudioBitrate(3, 2, 15), 0);
    EXPECT_EQ(GetMpegAudioBitrate(3, 3, 5), 0);
}

// ffmpeg's own encoders: AAC in ADTS and MPEG-1 Layer II at 192 kbit/s.
TEST(AudioFrameDuration, FramesMadeByFfmpeg)
{
    if (!MediaTools::haveTool("ffmpeg")) {
        GTEST_SKIP() << "ffmpeg not installed";
    }
    MediaTools::TempDir dir;
    int rc = -1;
    MediaTools::runCommand("ffmpeg -nostdin -v error -y -t 1 -f lavfi -i sine=frequency=440:sample_rate=48000 "
                           "-c:a aac -f adts '" + dir.file("a.aac") + "' -c:a mp2 -b:a 192k -f mp2 '" +
                               dir.file("a.mp2") + "' 2>&1",
                           &rc);
    ASSERT_EQ(rc, 0);
    Bytes aac = MediaTools::readFile(dir.file("a.aac"));
    ASSERT_GT(aac.size(), 7u);
    const size_t first = size_t(aac[3] & 3) << 11 | size_t(aac[4]) << 3 | aac[5] >> 5;
    Bytes one(aac.begin(), aac.begin() + first);
    EXPECT_NEAR(duration(26, 48000, one), 21.3333, 1e-3);

    Bytes mp2 = MediaTools::readFile(dir.file("a.mp2"));
    ASSERT_GE(mp2.size(), 576u * 4);
    Bytes four(mp2.begin(), mp2.begin() + 576 * 4);
    EXPECT_NEAR(duration(31, 48000, four), 96, 1e-9);
}

} // namespace vl_test_AudioFrameDurationTest
