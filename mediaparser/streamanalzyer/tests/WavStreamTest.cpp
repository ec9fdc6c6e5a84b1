// The WAV reader against ffmpeg's PCM and IMA ADPCM files fed in pieces of
// 1000 bytes: frames of 4096 bytes or one ADPCM block whose bodies are the
// data chunk, with ffprobe's rate, channels and format. Hand-built headers
// for the cases ffmpeg does not make: the "data" id and its size in two
// inputs, a block size of 0, sizes of 0 and without end, and what follows
// the data chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/tests/ComponentFeed.h"
#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"
#include "tests/support/MediaTools.h"

namespace vl_test_WavStreamTest {

using namespace Zolva::StreamParser;
using namespace ContainerCheck;
using ReaderTest::Driver;
using ReaderTest::Frame;

namespace {

void le16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void le32(Bytes& b, uint32_t v)
{
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

// A canonical 44-byte header and the data.
Bytes wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits, uint32_t dataSize,
          const Bytes& body)
{
    Bytes b = {'R', 'I', 'F', 'F'};
    le32(b, uint32_t(36 + body.size()));
    for (char c : std::string("WAVEfmt "))
        b.push_back(uint8_t(c));
    le32(b, 16);
    le16(b, format);
    le16(b, channels);
    le32(b, rate);
    le32(b, rate * blockAlign);
    le16(b, blockAlign);
    le16(b, bits);
    for (char c : std::string("data"))
        b.push_back(uint8_t(c));
    le32(b, dataSize);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes pattern(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 7 + i / 251);
    return b;
}

std::vector<size_t> lengths(const std::vector<Frame>& frames)
{
    std::vector<size_t> out;
    for (const Frame& f : frames)
        out.push_back(f.body.size());
    return out;
}

Bytes joined(const std::vector<Frame>& frames)
{
    Bytes out;
    for (const Frame& f : frames)
        out.insert(out.end(), f.body.begin(), f.body.end());
    return out;
}

} // namespace

TEST(WavStreamFfmpeg, PcmAndAdpcmFilesInPiecesOf1000Bytes)
{
    if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const struct {
        const char* codec;
        int encodeType;
    } cases[] = {{"pcm_s16le", 16}, {"adpcm_ima_wav", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        const std::string path = dir.file("o.wav");
        ASSERT_TRUE(makeStream(std::string("-f lavfi -i sine=sample_rate=44100 -t 3 -ac 2 -ar 44100 -c:a ") +
                                   c.codec + " -f wav",
                               path));
        const Bytes data = MediaTools::readFile(path);
        const Json::Value probe = MediaTools::parseJson(
            MediaTools::runCommand("ffprobe -v error -show_streams -of json '" + path + "'"))["streams"][0];
        // The data chunk, found independently of the reader.
        const auto at = std::search(data.begin(), data.end(), std::begin("data"), std::end("data") - 1);
        ASSERT_NE(at, data.end());
        const size_t start = size_t(at - data.begin()) + 8;
        const uint32_t size = uint32_t(at[4] | at[5] << 8 | at[6] << 16 | uint32_t(at[7]) << 24);
        ASSERT_LE(start + size, data.size());
        const uint16_t blockAlign = uint16_t(data[32] | data[33] << 8);

        Driver driver(CStreamAnalyzer::createStreamAnalyzer(17));
        driver.feedAll(data, 1000);
        const std::vector<Frame>& frames = driver.sink.frames;
        ASSERT_FALSE(frames.empty());
        EXPECT_TRUE(joined(frames) == Bytes(data.begin() + long(start), data.begin() + long(start + size)));
        const size_t frameSize = c.encodeType == 9 ? blockAlign : 4096;
        for (size_t k = 0; k < frames.size(); ++k) {
            const SP_FRAME_INFO& f = frames[k].info;
            if (k + 1 < frames.size()) {
                EXPECT_EQ(size_t(f.framebodylen), frameSize);
            }
            EXPECT_EQ(f.frametype, 2);
            EXPECT_EQ(f.streamtype, 17);
            EXPECT_EQ(f.encodetype, c.encodeType);
            EXPECT_EQ(f.samplespersec, std::stoi(probe["sample_rate"].asString()));
            EXPECT_EQ(f.channels, probe["channels"].asInt());
            EXPECT_EQ(f.bitspersample, 16);
            EXPECT_EQ(f.frameseq, int(k + 1));
        }
        EXPECT_EQ(probe["codec_name"].asString(), c.codec);
        EXPECT_EQ(driver.carried(), 0);
        // Detected from its first bytes, the stream reaches this reader.
        const auto parsed = ReaderTest::parseWithComponent("UNKNOWN", data, 1000);
        ASSERT_EQ(parsed.size(), frames.size());
        EXPECT_TRUE(parsed.back().bytes == frames.back().body);
    }
}

TEST(WavStream, FramesOfTheDataChunk)
{
    const Bytes body = pattern(10000);
    const struct {
        const char* name;
        Bytes stream;
        std::vector<size_t> lengths;
        int encodeType;
        int bits;
        int carried; // bytes of an open frame kept at the end
    } cases[] = {
        {"pcm", wav(1, 2, 8000, 4, 16, 10000, body), {4096, 4096, 1808}, 16, 16, 0},
        {"adpcm", wav(17, 1, 8000, 1024, 4, 3000, body), {1024, 1024, 952}, 9, 16, 0},
        // A block size of 0 would give empty frames: 4096 bytes instead.
        {"adpcm without block size", wav(17, 1, 8000, 0, 4, 5000, body), {4096, 904}, 9, 16, 0},
        {"24-bit", wav(1, 1, 48000, 3, 24, 4096, body), {4096}, 16, 16, 0},
        {"unknown format", wav(0x55, 1, 48000, 1, 8, 100, body), {100}, 0, 8, 0},
        // Size 0: a live writer that never filled it in.
        {"size 0", wav(1, 1, 8000, 2, 16, 0, body), {}, 16, 16, 0},
        {"size without end", wav(1, 1, 8000, 2, 16, 0xFFFFFFFF, body), {4096, 4096}, 16, 16, 1808},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t piece : {size_t(1000), size_t(1), c.stream.size()}) {
            Driver driver(CStreamAnalyzer::createStreamAnalyzer(17));
            driver.feedAll(c.stream, piece);
            const std::vector<Frame>& frames = driver.sink.frames;
            ASSERT_EQ(lengths(frames), c.lengths) << piece;
            Bytes expected(body.begin(), body.begin() + long(joined(frames).size()));
            EXPECT_TRUE(joined(frames) == expected);
            for (const Frame& f : frames) {
                EXPECT_EQ(f.info.encodetype, c.encodeType);
                EXPECT_EQ(f.info.bitspersample, c.bits);
                EXPECT_EQ(f.info.timestamp, 0);
            }
            // Once the data chunk is used up nothing that follows is kept.
            EXPECT_EQ(driver.carried(), c.carried) << piece;
        }
    }
}

TEST(WavStream, DataIdAndItsSizeInTwoInputs)
{
    const Bytes stream = wav(1, 1, 8000, 2, 16, 5000, pattern(5000));
    // Header and "data" in the first input, the size in the second; then
    // a cut at every point of the header.
    for (size_t cut = 1; cut < 60; ++cut) {
        Driver driver(CStreamAnalyzer::createStreamAnalyzer(17));
        driver.feed(stream.data(), cut);
        driver.feed(stream.data() + cut, stream.size() - cut);
        ASSERT_EQ(lengths(driver.sink.frames), (std::vector<size_t>{4096, 904})) << cut;
        EXPECT_TRUE(joined(driver.sink.frames) == pattern(5000)) << cut;
        EXPECT_EQ(driver.carried(), 0) << cut;
    }
}

TEST(WavStream, NoDataChunkKeepsOnlyWhatMayBeginOne)
{
    Bytes stream = wav(1, 1, 8000, 2, 16, 100, {});
    stream.resize(36);
    Driver driver(CStreamAnalyzer::createStreamAnalyzer(17));
    driver.feed(stream.data(), stream.size());
    const Bytes noise(100000, 'x');
    for (int k = 0; k < 20; ++k)
        driver.feed(noise.data(), noise.size());
    const Bytes rest = {'d', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4};
    driver.feed(rest.data(), 2);
    driver.feed(rest.data() + 2, rest.size() - 2);
    ASSERT_EQ(driver.sink.frames.size(), 1u);
    EXPECT_TRUE(driver.sink.frames[0].body == (Bytes{1, 2, 3, 4}));
}

} // namespace vl_test_WavStreamTest
