// The AVI reader against files made by ffmpeg (H.264, MPEG-4, MJPEG and
// H.265 video with PCM or AAC audio): video frames as ffprobe's packets,
// audio bodies as ffmpeg's stream copy, whatever the pieces; the legacy
// index, an announced OpenDML index, a stream that starts inside the movie
// data and one without an index. Hand-built headers and chunks for what
// ffmpeg never writes: sizes beyond any chunk, a format longer than its
// chunk, a stream list beyond its header list, a frame rate of 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/avistream/AVIStream.h"
#include "mediaparser/streamanalzyer/tests/ComponentFeed.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "tests/support/MediaTools.h"

namespace vl_test_AVIStreamTest {
namespace {

using namespace Zolva::StreamParser;
using namespace MediaTools;
using ReaderTest::Driver;
using ReaderTest::Frame;
using Bytes = std::vector<uint8_t>;

std::vector<Frame> readAvi(const Bytes& data, size_t piece)
{
    Driver d(CStreamAnalyzer::createStreamAnalyzer(14));
    d.feedAll(data, piece);
    d.flush();
    EXPECT_EQ(d.carried(), 0);
    return d.sink.frames;
}

// Frames that passed every check: ffmpeg writes an empty video chunk for a
// frame it drops, which goes out marked.
std::vector<const Frame*> ofType(const std::vector<Frame>& frames, int frametype)
{
    std::vector<const Frame*> out;
    for (const Frame& f : frames)
        if (f.info.frametype == frametype && f.info.valid == 0)
            out.push_back(&f);
    return out;
}

size_t find(const Bytes& data, const char* id, size_t from = 0)
{
    const auto it = std::search(data.begin() + long(from), data.end(), id, id + 4);
    return size_t(it - data.begin());
}

struct Variant {
    const char* name;
    const char* video;
    const char* audio;
    int videoEncodeType;
    int audioEncodeType;
    const char* audioCopy; // ffmpeg's format for the audio stream copy
};

class AviFfmpeg : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool("ffmpeg") || !haveTool("ffprobe"))
            GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    }
    // The output goes to a pipe when `piped`: ffmpeg then writes no index.
    std::string make(const std::string& codecs, bool piped = false)
    {
        const std::string out = dir.file(piped ? "piped.avi" : "in.avi");
        int rc = 0;
        runCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i "
                   "sine=sample_rate=48000 -t 2 " +
                       codecs + " -threads 1 -f avi " + (piped ? "pipe:1 > '" + out + "'" : "'" + out + "'") + " 2>&1",
                   &rc);
        EXPECT_EQ(rc, 0);
        return out;
    }
    // Video frames equal ffprobe's packets: count, key flags, chunk sizes,
    // timestamps 40 ms apart.
    void expectVideo(const std::string& avi, const std::vector<const Frame*>& video, int encodetype, int rate)
    {
        const std::vector<ProbePacket> packets = probePackets(avi, "v:0");
        ASSERT_EQ(video.size(), packets.size());
        for (size_t k = 0; k < video.size(); ++k) {
            SCOPED_TRACE("video " + std::to_string(k));
            const SP_FRAME_INFO& f = video[k]->info;
            EXPECT_EQ(f.valid, 0);
            EXPECT_EQ(f.encodetype, encodetype);
            EXPECT_EQ(f.streamtype, 14);
            const bool key = encodetype == 3 ? f.framesubtype == 8 : f.framesubtype == 0;
            EXPECT_EQ(key, packets[k].key);
            EXPECT_EQ(video[k]->body.size(), size_t(packets[k].size));
            EXPECT_EQ(video[k]->bytes.size(), size_t(packets[k].size) + 8);
            EXPECT_EQ(f.timestamp, int(k * 40));
            EXPECT_EQ(f.frameseq, int(k + 1));
            EXPECT_EQ(f.rate, rate);
        }
    }

    TempDir dir;
};

TEST_F(AviFfmpeg, VideoAndAudioAsFfmpegReadsThem)
{
    static const Variant kVariants[] = {
        {"h264 pcm", "-c:v libx264 -g 25 -bf 0", "-c:a pcm_s16le", 2, 16, "s16le"},
        {"xvid aac", "-c:v mpeg4 -vtag XVID -g 25 -bf 0", "-c:a aac", 1, 26, "adts"},
        {"mjpeg pcm", "-c:v mjpeg", "-c:a pcm_s16le", 3, 16, "s16le"},
        {"hevc aac", "-c:v libx265 -tag:v HEVC -g 25 -bf 0 -x265-params log-level=none", "-c:a aac", 12, 26, "adts"},
    };
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        const std::string avi = make(std::string(v.video) + " " + v.audio);
        const Bytes data = readFile(avi);
        ASSERT_FALSE(data.empty());
        const std::vector<Frame> frames = readAvi(data, data.size());

        const std::vector<const Frame*> video = ofType(frames, 1);
        expectVideo(avi, video, v.videoEncodeType, 25);
        for (const Frame* f : video) {
            EXPECT_EQ(f->info.width, 320);
            EXPECT_EQ(f->info.height, 240);
        }

        const std::vector<const Frame*> audio = ofType(frames, 2);
        ASSERT_EQ(audio.size(), probePackets(avi, "a:0").size());
        Bytes bodies;
        for (size_t k = 0; k < audio.size(); ++k) {
            const SP_FRAME_INFO& f = audio[k]->info;
            EXPECT_EQ(f.encodetype, v.audioEncodeType);
            EXPECT_EQ(f.framesubtype, 0);
            EXPECT_EQ(f.samplespersec, 48000);
            EXPECT_EQ(f.channels, 1);
            EXPECT_EQ(f.frameseq, int(k + 1));
            bodies.insert(bodies.end(), audio[k]->body.begin(), audio[k]->body.end());
            // The frame is the chunk as stored, also where the body is an
            // ADTS copy of it.
            const Bytes& chunk = audio[k]->bytes;
            const size_t header = v.audioEncodeType == 26 ? 7 : 0;
            ASSERT_EQ(chunk.size(), audio[k]->body.size() - header + 8);
            EXPECT_EQ(Bytes(chunk.begin(), chunk.begin() + 4), (Bytes{'0', '1', 'w', 'b'}));
            EXPECT_TRUE(std::equal(chunk.begin() + 8, chunk.end(), audio[k]->body.begin() + long(header)));
        }
        // 16 bits as bit rate / sample rate; the AAC bodies carry their ADTS header.
        if (v.audioEncodeType == 16) {
            EXPECT_EQ(audio[0]->info.bitspersample, 16);
        }
        const std::string copy = dir.file("audio.copy");
        int rc = 0;
        runCommand("ffmpeg -nostdin -v error -y -i '" + avi + "' -map 0:a -c copy -f " + v.audioCopy + " '" + copy +
                       "' 2>&1",
                   &rc);
        ASSERT_EQ(rc, 0);
        EXPECT_TRUE(bodies == readFile(copy));

        // The same frames in pieces, and through the component by name and
        // by detection.
        const std::vector<Frame> pieces = readAvi(data, 4096);
        ASSERT_EQ(pieces.size(), frames.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            EXPECT_EQ(pieces[k].bytes, frames[k].bytes) << k;
            EXPECT_EQ(pieces[k].info.timestamp, frames[k].info.timestamp) << k;
        }
        for (const char* type : {"AVI", "UNKNOWN"}) {
            SCOPED_TRACE(type);
            const std::vector<ReaderTest::ParsedFrame> parsed = ReaderTest::parseWithComponent(type, data, 3000);
            ASSERT_EQ(parsed.size(), frames.size());
            for (size_t k = 0; k < parsed.size(); ++k) {
                EXPECT_EQ(parsed[k].bytes, frames[k].bytes) << k;
                // An ADTS body lies in a copy of its own, not behind the
                // chunk header.
                const bool adts = frames[k].info.frametype == 2 && v.audioEncodeType == 26;
                if (!adts) {
                    EXPECT_EQ(parsed[k].map.at("headerlen"), frames[k].info.valid == 0 ? 8 : 0);
                }
                EXPECT_EQ(parsed[k].map.at("framebodylen"), int64_t(frames[k].body.size()));
            }
        }
    }
}

TEST_F(AviFfmpeg, LegacyIndexEndsTheWalkUnlessOpenDmlIsAnnounced)
{
    const std::string avi = make("-c:v libx264 -g 25 -bf 0 -c:a pcm_s16le");
    Bytes data = readFile(avi);
    const size_t count = readAvi(data, data.size()).size();
    // A chunk behind the legacy index.
    const Bytes extra = {'0', '0', 'd', 'c', 4, 0, 0, 0, 0, 0, 1, 0x65, '0', '1', 'w', 'b', 0, 0, 0, 0};
    data.insert(data.end(), extra.begin(), extra.end());
    EXPECT_EQ(readAvi(data, 1000).size(), count);

    // The placeholder in the first stream list becomes an OpenDML index:
    // the legacy index is skipped whole and the chunk behind it is read.
    const size_t junk = find(data, "JUNK", find(data, "strl"));
    ASSERT_LT(junk, find(data, "movi"));
    std::memcpy(&data[junk], "indx", 4);
    const std::vector<Frame> frames = readAvi(data, 1000);
    ASSERT_EQ(frames.size(), count + 1);
    EXPECT_EQ(frames.back().bytes, Bytes(extra.begin(), extra.begin() + 12));
}

TEST_F(AviFfmpeg, StreamStartingInsideTheMovieData)
{
    const std::string avi = make("-c:v libx264 -g 25 -bf 0 -c:a pcm_s16le");
    const Bytes file = readFile(avi);
    const size_t first = find(file, "00dc", find(file, "movi"));
    const Bytes data(file.begin() + long(first), file.end());
    const std::vector<Frame> frames = readAvi(data, 2000);
    // The codec is told from the first video chunk; no frame rate is known,
    // so the clock steps 40 ms.
    expectVideo(avi, ofType(frames, 1), 2, 0);
    for (const Frame* f : ofType(frames, 2)) {
        EXPECT_EQ(f->info.encodetype, 16);
        EXPECT_EQ(f->info.samplespersec, 8000);
        EXPECT_EQ(f->info.channels, 1);
        EXPECT_EQ(f->info.bitspersample, 16);
    }
}

TEST_F(AviFfmpeg, LastChunkOfAFileWithoutIndex)
{
    const std::string avi = make("-c:v mjpeg -c:a pcm_s16le", true);
    const Bytes data = readFile(avi);
    ASSERT_EQ(find(data, "idx1"), data.size());
    const std::vector<Frame> frames = readAvi(data, 5000);
    expectVideo(avi, ofType(frames, 1), 3, 25);
    EXPECT_EQ(ofType(frames, 2).size(), probePackets(avi, "a:0").size());
}

Bytes le(uint32_t v, int n)
{
    Bytes b;
    for (int k = 0; k < n; ++k)
        b.push_back(uint8_t(v >> (8 * k)));
    return b;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes id(const char* s)
{
    return Bytes(s, s + 4);
}

Bytes chunk(const char* name, const Bytes& payload, uint32_t declared = 0)
{
    return id(name) + le(declared ? declared : uint32_t(payload.size()), 4) + payload;
}

Bytes list(const char* type, const Bytes& children, uint32_t declared = 0)
{
    return id("LIST") + le(declared ? declared : uint32_t(children.size() + 4), 4) + id(type) + children;
}

Bytes strh(const char* type, uint32_t scale, uint32_t rate)
{
    return chunk("strh", id(type) + Bytes(16, 0) + le(scale, 4) + le(rate, 4) + Bytes(24, 0));
}

Bytes videoList(const char* fourcc, uint32_t scale, uint32_t rate, uint32_t declared = 0)
{
    const Bytes bitmap = le(40, 4) + le(176, 4) + le(144, 4) + le(1, 2) + le(24, 2) + id(fourcc) + Bytes(20, 0);
    return list("strl", strh("vids", scale, rate) + chunk("strf", bitmap), declared);
}

// WAVEFORMATEX with cbSize and `extra` bytes, in a format chunk of
// 18 + extra.size() bytes.
Bytes audioList(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avgBytes, uint16_t bits, uint16_t cbSize,
                const Bytes& extra)
{
    const Bytes wave = le(tag, 2) + le(channels, 2) + le(rate, 4) + le(avgBytes, 4) + le(4, 2) + le(bits, 2) +
                       le(cbSize, 2) + extra;
    return list("strl", strh("auds", 1, rate) + chunk("strf", wave));
}

Bytes headerList(const Bytes& streams, uint32_t declared = 0)
{
    return list("hdrl", chunk("avih", Bytes(56, 0)) + streams, declared);
}

TEST(AVIStream, HeaderFormatsStayInsideTheirChunks)
{
    // AAC whose cbSize claims two bytes the format chunk does not hold (the
    // next chunk's id would be read), and a video list claiming more than
    // its header list: read as one exact piece, so the sanitizer sees any
    // read beyond it.
    const Bytes header = headerList(audioList(0xFF, 2, 44100, 16000, 0, 2, {}) + videoList("h264", 0, 25, 400));
    const Bytes movie = chunk("01wb", {0x21, 0x10, 0x56, 0x78}) + chunk("00dc", {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21}) +
                        chunk("00dc", {7, 7}) + chunk("01wb", {1, 2});
    Driver d(new CAVIStream);
    d.feed(header.data(), header.size());
    d.feed(movie.data(), movie.size());
    d.flush();
    const auto& f = d.sink.frames;
    ASSERT_EQ(f.size(), 4u);
    // No codec data: the AAC frame goes out as stored.
    EXPECT_EQ(f[0].info.encodetype, 26);
    EXPECT_EQ(f[0].body, (Bytes{0x21, 0x10, 0x56, 0x78}));
    EXPECT_EQ(f[0].info.bitspersample, 2); // bit rate / sample rate
    EXPECT_EQ(f[0].info.channels, 2);
    // A frame rate of 0: the video clock steps 40 ms.
    EXPECT_EQ(f[1].info.encodetype, 2);
    EXPECT_EQ(f[1].info.width, 176);
    EXPECT_EQ(f[1].info.timestamp, 0);
    EXPECT_EQ(f[2].info.timestamp, 40);
    EXPECT_EQ(f[3].info.valid, 0);
}

TEST(AVIStream, AudioFormatsAndCodecData)
{
    // PCM: 16-bit stereo at 44100 Hz gives 32 bits per sample (bit rate /
    // sample rate). AAC with its configuration gains an ADTS header.
    struct Case {
        Bytes list;
        int encodetype;
        int bits;
        Bytes body;
    } cases[] = {
        {audioList(1, 2, 44100, 176400, 16, 0, {}), 16, 32, {1, 2, 3, 4}},
        {audioList(7, 1, 8000, 8000, 8, 0, {}), 22, 8, {1, 2, 3, 4}},
        {audioList(0x55, 2, 44100, 16000, 0, 0, {}), 33, 2, {1, 2, 3, 4}},
        {audioList(0x1234, 2, 44100, 16000, 0, 0, {}), 16, 16, {1, 2, 3, 4}},
        {audioList(0xFF, 1, 48000, 0, 0, 2, {0x11, 0x88}), 26, 0, {0xFF, 0xF1, 0x4C, 0x40, 0x01, 0x7F, 0xFC, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        const Bytes data = headerList(c.list) + chunk("01wb", {1, 2, 3, 4}) + chunk("01wb", {1, 2, 3, 4});
        Driver d(new CAVIStream);
        d.feed(data.data(), data.size());
        d.flush();
        ASSERT_EQ(d.sink.frames.size(), 2u);
        const Frame& f = d.sink.frames[0];
        EXPECT_EQ(f.info.encodetype, c.encodetype);
        EXPECT_EQ(f.info.bitspersample, c.bits);
        EXPECT_EQ(f.body, c.body);
        // The frame is the chunk as stored, the ADTS body a copy beside it.
        EXPECT_EQ(f.bytes, chunk("01wb", {1, 2, 3, 4}));
        EXPECT_EQ(d.sink.frames[1].info.frameseq, 2);
    }
}

TEST(AVIStream, SizesBeyondAnyChunkAreCutAtTheNextId)
{
    class SmallCap : public CAVIStream {
    public:
        SmallCap() { m_maxPendingFrame = 4096; }
    };
    // A size that would wrap when the header is added, one far beyond the
    // window, and a chunk whose next id never comes.
    const Bytes data = chunk("00dc", Bytes(20, 0x41), 0xFFFFFFF8u) + chunk("01wb", {1, 2, 3, 4}) +
                       chunk("00dc", Bytes(20, 0x42), 0x7FFFFFF0u) + chunk("01wb", {5, 6}) +
                       chunk("00dc", Bytes(8, 0x43), 3000) + Bytes(20000, 0x44);
    Driver d(new SmallCap);
    for (size_t off = 0; off < data.size(); off += 700) {
        d.feed(data.data() + off, std::min<size_t>(700, data.size() - off));
        ASSERT_LE(d.carried(), 4096 + 700);
    }
    d.flush();
    const auto& f = d.sink.frames;
    ASSERT_GE(f.size(), 4u);
    EXPECT_EQ(f[0].info.valid, 2);
    EXPECT_EQ(f[0].bytes.size(), 28u);
    EXPECT_EQ(f[0].body.size(), 28u);
    EXPECT_EQ(f[1].body, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(f[2].info.valid, 2);
    EXPECT_EQ(f[3].body, (Bytes{5, 6}));
}

TEST(AVIStream, VideoEncodeTypes)
{
    const struct {
        const char* code;
        int type;
    } cases[] = {{"h264", 2}, {"XviD", 1}, {"N264", 1}, {"hev1", 12}, {"mjpg", 3}, {"MJP2", 6},
                 {"div3", 39}, {"MP42", 38}, {"wmv2", 41}, {"avc1", 2}, {"abcd", 0}};
    for (const auto& c : cases) {
        uint32_t code = 0;
        for (int k = 3; k >= 0; --k)
            code = code << 8 | uint8_t(c.code[k]);
        EXPECT_EQ(CAVIStream::GetVideoEncodeType(code), c.type) << c.code;
    }
}

} // namespace
} // namespace vl_test_AVIStreamTest
