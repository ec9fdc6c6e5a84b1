// The FLV reader against files made by ffmpeg (H.264 with AAC, Sorenson
// H.263 with A-law): frames as ffprobe counts and decodes them, whatever
// the pieces; and hand-built tags for what ffmpeg never writes: lengths
// beyond their tag, repeated sequence headers, short tags, header fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/flvstream/FlvStream.h"
#include "mediaparser/streamanalzyer/tests/ComponentFeed.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "tests/support/MediaTools.h"

namespace vl_test_FlvStreamTest {
namespace {

using namespace Zolva::StreamParser;
using namespace MediaTools;
using ReaderTest::Driver;
using ReaderTest::Frame;
using Bytes = std::vector<uint8_t>;

// Every input is fed in the pieces between these cut positions.
std::vector<Frame> readInPieces(const Bytes& data, std::vector<size_t> cuts)
{
    Driver d(CStreamAnalyzer::createStreamAnalyzer(18));
    cuts.push_back(data.size());
    size_t from = 0;
    for (size_t cut : cuts) {
        if (cut > from)
            d.feed(data.data() + from, cut - from);
        from = std::max(from, cut);
    }
    d.flush();
    return d.sink.frames;
}

// Tag boundaries, walked here independently of the reader.
std::vector<size_t> tagBoundaries(const Bytes& flv)
{
    std::vector<size_t> cuts;
    size_t p = readBE32(flv.data() + 5) + 4;
    while (p + 11 <= flv.size()) {
        cuts.push_back(p);
        p += 11 + ((size_t(flv[p + 1]) << 16) | (size_t(flv[p + 2]) << 8) | flv[p + 3]) + 4;
    }
    return cuts;
}

std::vector<size_t> randomCuts(size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> step(1, 6000);
    std::vector<size_t> cuts;
    for (size_t p = step(rng); p < size; p += step(rng))
        cuts.push_back(p);
    return cuts;
}

void expectSameFrames(const std::vector<Frame>& a, const std::vector<Frame>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_EQ(a[k].info.frametype, b[k].info.frametype);
        EXPECT_EQ(a[k].info.encodetype, b[k].info.encodetype);
        EXPECT_EQ(a[k].info.framesubtype, b[k].info.framesubtype);
        EXPECT_EQ(a[k].info.timestamp, b[k].info.timestamp);
        EXPECT_EQ(a[k].info.frameseq, b[k].info.frameseq);
        EXPECT_EQ(a[k].info.width, b[k].info.width);
        EXPECT_EQ(a[k].info.valid, b[k].info.valid);
        EXPECT_EQ(a[k].bytes, b[k].bytes);
    }
}

std::vector<const Frame*> ofType(const std::vector<Frame>& frames, int frametype, bool withData = true)
{
    std::vector<const Frame*> out;
    for (const Frame& f : frames)
        if (f.info.frametype == frametype && (!withData || !f.bytes.empty()))
            out.push_back(&f);
    return out;
}

void writeFile(const std::string& path, const std::vector<const Frame*>& frames)
{
    std::ofstream out(path, std::ios::binary);
    for (const Frame* f : frames)
        out.write(reinterpret_cast<const char*>(f->bytes.data()), std::streamsize(f->bytes.size()));
}

std::string md5Of(const std::string& input)
{
    return runCommand("ffmpeg -nostdin -v error -i '" + input + "' -map 0:v -fps_mode passthrough -f md5 -");
}

class FlvFfmpeg : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool("ffmpeg") || !haveTool("ffprobe"))
            GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    }
    std::string make(const std::string& codecs, const std::string& audio = "sine=sample_rate=48000")
    {
        const std::string out = dir.file("in.flv");
        int rc = 0;
        runCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x360:rate=25 -f lavfi -i " + audio +
                       " -t 6 " + codecs + " -threads 1 -f flv '" + out + "' 2>&1",
                   &rc);
        EXPECT_EQ(rc, 0);
        return out;
    }
    // Audio frames: as many as ffprobe's packets, at their times.
    void expectAudio(const std::string& flv, const std::vector<const Frame*>& audio)
    {
        const std::vector<ProbePacket> packets = probePackets(flv, "a:0");
        ASSERT_EQ(audio.size(), packets.size());
        for (size_t k = 0; k < audio.size(); ++k) {
            EXPECT_EQ(audio[k]->info.timestamp, packets[k].dtsMs) << k;
            EXPECT_EQ(audio[k]->info.frameseq, int(k + 1));
            EXPECT_EQ(audio[k]->info.valid, 0);
        }
    }

    TempDir dir;
};

TEST_F(FlvFfmpeg, H264AndAac)
{
    const std::string flv = make("-c:v libx264 -g 25 -bf 0 -c:a aac");
    const Bytes data = readFile(flv);
    ASSERT_FALSE(data.empty());
    const std::vector<Frame> frames = readInPieces(data, {});

    // The AVC sequence header goes out first, as a video record without data.
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].info.frametype, 1);
    EXPECT_EQ(frames[0].info.encodetype, 0);
    EXPECT_TRUE(frames[0].bytes.empty());

    const std::vector<const Frame*> video = ofType(frames, 1);
    const std::vector<ProbeFrame> probed = probeFrames(flv);
    const std::vector<ProbePacket> videoPackets = probePackets(flv, "v:0");
    ASSERT_EQ(video.size(), probed.size());
    ASSERT_EQ(video.size(), videoPackets.size());
    for (size_t k = 0; k < video.size(); ++k) {
        SCOPED_TRACE("video " + std::to_string(k));
        const SP_FRAME_INFO& f = video[k]->info;
        EXPECT_EQ(f.encodetype, 4);
        EXPECT_EQ(f.streamtype, 18);
        EXPECT_EQ(f.framesubtype == 0, probed[k].key);
        EXPECT_EQ(f.width, probed[k].width);
        EXPECT_EQ(f.height, probed[k].height);
        EXPECT_EQ(f.rate, 25);
        EXPECT_EQ(f.frameseq, int(k + 1));
        EXPECT_EQ(f.timestamp, videoPackets[k].dtsMs);
        EXPECT_EQ(video[k]->body, video[k]->bytes);
    }
    // Annex B as the decoder sees it: the same pictures as the file's.
    const std::string h264 = dir.file("v.h264");
    writeFile(h264, video);
    const std::string md5 = md5Of(h264);
    EXPECT_FALSE(md5.empty());
    EXPECT_EQ(md5, md5Of(flv));

    const std::vector<const Frame*> audio = ofType(frames, 2);
    expectAudio(flv, audio);
    const std::vector<ProbePacket> packets = probePackets(flv, "a:0");
    for (size_t k = 0; k < audio.size(); ++k) {
        ASSERT_GE(audio[k]->bytes.size(), 7u);
        EXPECT_EQ(audio[k]->bytes[0], 0xFF);
        EXPECT_EQ(audio[k]->bytes[1], 0xF1);
        EXPECT_EQ(audio[k]->bytes.size(), size_t(packets[k].size) + 7) << k;
        EXPECT_EQ(audio[k]->info.encodetype, 26);
        EXPECT_EQ(audio[k]->info.samplespersec, 48000);
        EXPECT_EQ(audio[k]->info.channels, 1);
    }
    const std::string adts = dir.file("a.aac");
    writeFile(adts, audio);
    EXPECT_EQ(probePackets(adts, "a:0", "-f aac").size(), audio.size());

    // The same frames whatever the pieces: one tag each, or anywhere.
    expectSameFrames(readInPieces(data, tagBoundaries(data)), frames);
    expectSameFrames(readInPieces(data, randomCuts(data.size(), 7)), frames);
    std::vector<size_t> bytewise(800);
    for (size_t k = 0; k < bytewise.size(); ++k)
        bytewise[k] = k + 1;
    expectSameFrames(readInPieces(data, bytewise), frames);

    // Through the component, by name and by detection.
    for (const char* type : {"FLV", "UNKNOWN"}) {
        SCOPED_TRACE(type);
        const std::vector<ReaderTest::ParsedFrame> parsed = ReaderTest::parseWithComponent(type, data, 4096);
        ASSERT_EQ(parsed.size(), frames.size());
        for (size_t k = 0; k < parsed.size(); ++k) {
            EXPECT_EQ(parsed[k].bytes, frames[k].bytes) << k;
            EXPECT_EQ(parsed[k].map.at("streamtype"), 16);
            EXPECT_EQ(parsed[k].map.at("headerlen"), 0);
        }
    }
}

TEST_F(FlvFfmpeg, SorensonAndALaw)
{
    const std::string flv = make("-c:v flv1 -g 25 -c:a pcm_alaw -ar 8000 -ac 1", "sine=sample_rate=8000");
    const Bytes data = readFile(flv);
    const std::vector<Frame> frames = readInPieces(data, randomCuts(data.size(), 3));

    const std::vector<const Frame*> video = ofType(frames, 1);
    const std::vector<ProbeFrame> probed = probeFrames(flv);
    ASSERT_EQ(video.size(), probed.size());
    const std::vector<ProbePacket> packets = probePackets(flv, "v:0");
    ASSERT_EQ(packets.size(), video.size());
    for (size_t k = 0; k < video.size(); ++k) {
        SCOPED_TRACE("video " + std::to_string(k));
        const SP_FRAME_INFO& f = video[k]->info;
        EXPECT_EQ(f.encodetype, 46);
        EXPECT_EQ(f.framesubtype == 0, probed[k].key);
        EXPECT_EQ(f.width, 640);
        EXPECT_EQ(f.height, 360);
        // The picture as the tag carries it, behind the video header byte.
        EXPECT_EQ(video[k]->bytes.size(), size_t(packets[k].size));
        EXPECT_EQ(f.timestamp, packets[k].dtsMs);
    }

    const std::vector<const Frame*> audio = ofType(frames, 2);
    expectAudio(flv, audio);
    for (const Frame* f : audio) {
        EXPECT_EQ(f->info.encodetype, 14);
        // The audio header byte travels with the samples.
        EXPECT_EQ(f->bytes[0] >> 4, 7);
    }
}

Bytes be(uint32_t v, int n)
{
    Bytes b;
    for (int k = n - 1; k >= 0; --k)
        b.push_back(uint8_t(v >> (8 * k)));
    return b;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes tag(uint8_t type, uint32_t timestamp, const Bytes& data, uint32_t streamId = 0, int prevSizeError = 0)
{
    Bytes t = {type};
    t = t + be(uint32_t(data.size()), 3) + be(timestamp & 0xFFFFFF, 3) + Bytes{uint8_t(timestamp >> 24)} +
        be(streamId, 3) + data;
    return t + be(uint32_t(11 + data.size() + prevSizeError), 4);
}

Bytes fileHeader()
{
    return Bytes{'F', 'L', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0};
}

const Bytes kSps1 = {0x67, 0x42, 0x00, 0x1E, 0xF4, 0x0B, 0x04, 0xB2};
const Bytes kPps1 = {0x68, 0xCE, 0x38, 0x80};
const Bytes kSps2 = {0x67, 0x4D, 0x00, 0x28, 0xE8, 0x40, 0x3C};
const Bytes kPps2 = {0x68, 0xEB, 0xE3, 0xCB, 0x22};
const Bytes kIdr = {0x65, 0x88, 0x84, 0x21, 0xA0};
const Bytes kSlice = {0x41, 0x9A, 0x02, 0x03};

Bytes avcConfig(const Bytes& sps, const Bytes& pps)
{
    return Bytes{0x17, 0, 0, 0, 0, 1, sps[1], sps[2], sps[3], 0xFF, 0xE1} + be(uint32_t(sps.size()), 2) + sps +
           Bytes{1} + be(uint32_t(pps.size()), 2) + pps;
}

Bytes avcFrame(bool key, std::initializer_list<Bytes> units)
{
    Bytes d = {uint8_t(key ? 0x17 : 0x27), 1, 0, 0, 0};
    for (const Bytes& u : units)
        d = d + be(uint32_t(u.size()), 4) + u;
    return d;
}

Bytes annexB(std::initializer_list<Bytes> units)
{
    Bytes out;
    for (const Bytes& u : units)
        out = out + Bytes{0, 0, 0, 1} + u;
    return out;
}

std::vector<Frame> readAll(const Bytes& data)
{
    Driver d(CStreamAnalyzer::createStreamAnalyzer(18));
    d.feed(data.data(), data.size());
    d.flush();
    return d.sink.frames;
}

TEST(FlvStream, SequenceHeadersReplaceTheStoredSets)
{
    const Bytes data = fileHeader() + tag(9, 0, avcConfig(kSps1, kPps1)) + tag(9, 0, avcConfig(kSps2, kPps2)) +
                       tag(9, 40, avcFrame(true, {kIdr})) + tag(9, 80, avcFrame(false, {kSlice})) +
                       tag(9, 120, avcFrame(true, {kSps1, kPps1, kIdr}));
    auto* reader = new CFlvStream;
    Driver d(reader);
    d.feed(data.data(), data.size());
    const auto& f = d.sink.frames;
    ASSERT_EQ(f.size(), 5u);
    EXPECT_TRUE(f[0].bytes.empty());
    EXPECT_EQ(f[0].info.encodetype, 0);
    // Only the last sequence header's sets go in front of a key frame.
    EXPECT_EQ(f[2].bytes, annexB({kSps2, kPps2, kIdr}));
    EXPECT_EQ(f[2].info.framesubtype, 0);
    EXPECT_EQ(f[3].bytes, annexB({kSlice}));
    EXPECT_EQ(f[3].info.framesubtype, 1);
    // A key frame with its own sets gets no others.
    EXPECT_EQ(f[4].bytes, annexB({kSps1, kPps1, kIdr}));
    EXPECT_EQ(Bytes(reader->storedSPS().data(), reader->storedSPS().data() + reader->storedSPS().size()),
              annexB({kSps2}));
    EXPECT_EQ(Bytes(reader->storedPPS().data(), reader->storedPPS().data() + reader->storedPPS().size()),
              annexB({kPps2}));
}

TEST(FlvStream, LengthsStayInsideTheirTag)
{
    // A unit length, an SPS length and a PPS length that run past their tag
    // into the tags behind it; tags too short for their own headers.
    Bytes longUnit = avcFrame(true, {kIdr});
    longUnit[8] = 0x40; // 64 bytes, in a tag with 5 left
    Bytes longSps = avcConfig(kSps2, kPps2);
    longSps[12] = 60;
    Bytes longPps = avcConfig(kSps2, kPps2);
    longPps[longPps.size() - kPps2.size() - 1] = 60;
    const Bytes filler = tag(8, 0, Bytes(100, 0x72));
    const Bytes data = fileHeader() + tag(9, 0, avcConfig(kSps1, kPps1)) + tag(9, 10, longUnit) + filler +
                       tag(9, 20, longSps) + filler + tag(9, 30, avcFrame(true, {kIdr})) + tag(9, 35, longPps) +
                       filler + tag(9, 40, avcFrame(true, {kIdr})) + tag(9, 50, {0x17, 1, 0}) + tag(8, 60, {0xAF}) +
                       filler;
    const std::vector<Frame> f = readAll(data);
    ASSERT_EQ(f.size(), 12u);
    // The unit beyond its tag: a record without data, and the next tag intact.
    EXPECT_EQ(f[1].info.encodetype, 4);
    EXPECT_TRUE(f[1].bytes.empty());
    EXPECT_EQ(f[2].bytes, Bytes(100, 0x72));
    // An SPS beyond its tag stores nothing; a PPS beyond it stores the SPS only.
    EXPECT_EQ(f[5].bytes, annexB({kIdr}));
    EXPECT_EQ(f[8].bytes, annexB({kSps2, kIdr}));
    // Tags too short for the AVC or AAC packet header carry nothing.
    EXPECT_EQ(f[9].info.frametype, 1);
    EXPECT_TRUE(f[9].bytes.empty());
    EXPECT_EQ(f[10].info.frametype, 2);
    EXPECT_TRUE(f[10].bytes.empty());
    EXPECT_EQ(f[11].bytes, Bytes(100, 0x72));
}

TEST(FlvStream, TagFields)
{
    struct Case {
        uint8_t header;
        int encodetype;
        int rate;
        int bits;
        int channels;
    } cases[] = {
        {0x72, 14, 5500, 16, 1},  {0x87, 22, 11000, 16, 2}, {0x30, 7, 5500, 8, 1},
        {0x3E, 16, 44000, 16, 1}, {0x0B, 16, 22000, 16, 2}, {0x2F, 0, 44000, 16, 2},
    };
    Bytes data;
    for (const Case& c : cases)
        data = data + tag(8, 0, {c.header, 1, 2, 3});
    // Timestamp with its extension byte, a wrong previous tag size, a tag
    // of another stream id (skipped), and raw AAC before any configuration.
    data = data + tag(8, 0x01000005, {0x72, 9}) + tag(8, 7, {0x72, 9}, 0, 3) + tag(8, 8, {0x72, 9}, 1) +
           tag(8, 9, {0xAF, 1, 0x21, 0x10});
    const std::vector<Frame> f = readAll(data);
    ASSERT_EQ(f.size(), std::size(cases) + 3);
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(f[k].info.frametype, 2);
        EXPECT_EQ(f[k].info.encodetype, cases[k].encodetype);
        EXPECT_EQ(f[k].info.samplespersec, cases[k].rate);
        EXPECT_EQ(f[k].info.bitspersample, cases[k].bits);
        EXPECT_EQ(f[k].info.channels, cases[k].channels);
        EXPECT_EQ(f[k].bytes, (Bytes{cases[k].header, 1, 2, 3}));
        EXPECT_EQ(f[k].info.frameseq, int(k + 1));
    }
    const size_t n = std::size(cases);
    EXPECT_EQ(uint32_t(f[n].info.timestamp), 0x01000005u);
    EXPECT_EQ(f[n].info.valid, 0);
    EXPECT_EQ(f[n + 1].info.valid, 2);
    // Profile 3, sampling index 0, channel configuration 0.
    EXPECT_EQ(f[n + 2].bytes, (Bytes{0xFF, 0xF1, 0xC0, 0x00, 0x01, 0x3F, 0xFC, 0x21, 0x10}));
}

} // namespace
} // namespace vl_test_FlvStreamTest
