// The RealMedia reader against ffmpeg's RM files (RealVideo 1 and 2 with key
// frames large enough for the four-byte length form, AC-3 as RealAudio 4
// "dnet"), in random pieces: one frame per ffprobe packet with its key flag
// and time, the audio ffmpeg's copy (byte-swapped, as RealMedia stores
// AC-3). Hand-built streams for what ffmpeg does not write: frames spread
// over several packets, RealAudio 3 and 5 and "raac" headers, broken chunk
// and packet lengths and header chunks cut at every point.
#include <gtest/gtest.h>

#include <cstring>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/rmstream/RMStream.h"
#include "mediaparser/streamanalzyer/tests/ComponentFeed.h"
#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"
#include "tests/support/MediaTools.h"

namespace vl_test_RMStreamTest {

using namespace Zolva::StreamParser;
using namespace ContainerCheck;
using ReaderTest::Driver;
using ReaderTest::Frame;

namespace {

void be16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void be32(Bytes& b, uint32_t v)
{
    be16(b, v >> 16);
    be16(b, v & 0xFFFF);
}

void text(Bytes& b, const char* s)
{
    b.insert(b.end(), s, s + std::strlen(s));
}

// A header chunk: id, size, version, fields.
Bytes chunk(const char* id, uint16_t version, const Bytes& fields)
{
    Bytes b;
    text(b, id);
    be32(b, uint32_t(10 + fields.size()));
    be16(b, version);
    b.insert(b.end(), fields.begin(), fields.end());
    return b;
}

Bytes mediaProperties(const char* mime, const Bytes& specific)
{
    Bytes f(30, 0); // stream number and seven 32-bit fields
    f.push_back(4);
    text(f, "Name");
    f.push_back(uint8_t(std::strlen(mime)));
    text(f, mime);
    be32(f, uint32_t(specific.size()));
    f.insert(f.end(), specific.begin(), specific.end());
    return chunk("MDPR", 0, f);
}

Bytes videoInfo(const char* tag, uint16_t width, uint16_t height, uint16_t rate)
{
    Bytes v;
    be32(v, 34);
    text(v, "VIDO");
    text(v, tag);
    be16(v, width);
    be16(v, height);
    v.resize(22, 0);
    be16(v, rate);
    v.resize(34, 0);
    return v;
}

// RealAudio header of version 4 or 5 with the fields the reader keeps.
Bytes realAudio(int version, uint16_t rate, uint16_t bits, uint16_t channels, const char* tag, const Bytes& codec)
{
    const int rateAt = version == 4 ? 48 : 54;
    const int tagAt = version == 4 ? 62 : 66;
    const int fixed = version == 4 ? 73 : 78;
    Bytes a(size_t(fixed), 0);
    a[0] = '.', a[1] = 'r', a[2] = 'a', a[3] = 0xFD;
    a[5] = uint8_t(version);
    auto put16 = [&](int at, uint16_t v) { a[size_t(at)] = uint8_t(v >> 8), a[size_t(at) + 1] = uint8_t(v); };
    put16(rateAt, rate);
    put16(rateAt + 4, bits);
    put16(rateAt + 6, channels);
    std::memcpy(&a[size_t(tagAt)], tag, 4);
    put16(fixed - 2, uint16_t(codec.size()));
    a.insert(a.end(), codec.begin(), codec.end());
    return a;
}

Bytes dataChunk()
{
    Bytes b;
    text(b, "DATA");
    be32(b, 0);
    be16(b, 0);
    be32(b, 0); // packet count
    be32(b, 0); // next data header
    return b;
}

Bytes packet(uint16_t stream, uint32_t time, uint8_t flags, const Bytes& payload, int length = -1)
{
    Bytes b;
    be16(b, 0);
    be16(b, length >= 0 ? uint32_t(length) : uint32_t(12 + payload.size()));
    be16(b, stream);
    be32(b, time);
    b.push_back(0);
    b.push_back(flags);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

void number(Bytes& b, uint32_t v)
{
    if (v < 0x4000)
        be16(b, 0x4000 | v);
    else
        be32(b, v);
}

// One video fragment: kind, then for every kind but 1 the total length,
// the offset and a picture number.
Bytes fragment(int kind, uint32_t total, uint32_t offset, const Bytes& data)
{
    Bytes b = {uint8_t(kind << 6 | 1)};
    if (kind != 3)
        b.push_back(1); // sequence number
    if (kind != 1) {
        number(b, total);
        number(b, offset);
        b.push_back(0);
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes header(const Bytes& audioSpecific)
{
    Bytes b = chunk(".RMF", 0, {0, 0, 0, 0, 0, 0, 0, 4});
    const Bytes prop = chunk("PROP", 0, Bytes(40, 0));
    b.insert(b.end(), prop.begin(), prop.end());
    for (const Bytes& c : {mediaProperties("video/x-pn-realvideo", videoInfo("RV40", 640, 480, 30)),
                           mediaProperties("audio/x-pn-realaudio", audioSpecific), chunk("CONT", 0, Bytes(8, 'c')),
                           dataChunk()})
        b.insert(b.end(), c.begin(), c.end());
    return b;
}

std::vector<Frame> readRm(const Bytes& data, size_t piece)
{
    Driver d(CStreamAnalyzer::createStreamAnalyzer(30));
    d.feedAll(data, piece);
    d.flush();
    return d.sink.frames;
}

Bytes filled(size_t n, uint8_t v)
{
    return Bytes(n, v);
}

} // namespace

TEST(RMStreamFfmpeg, RealVideoFramesAndAc3AudioInRandomPieces)
{
    if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    std::mt19937 rng(30);
    for (const auto& c : {std::make_pair("rv10", 42), std::make_pair("rv20", 43)}) {
        SCOPED_TRACE(c.first);
        const std::string path = dir.file("o.rm");
        ASSERT_TRUE(makeStream(std::string("-f lavfi -i testsrc2=size=352x288:rate=25 -f lavfi -i "
                                           "sine=sample_rate=48000 -t 4 -c:v ") +
                                   c.first + " -q:v 2 -g 25 -c:a ac3 -f rm",
                               path));
        const Bytes data = MediaTools::readFile(path);
        const auto probed = MediaTools::probePackets(path, "v:0");
        Bytes ac3 = ffmpegBytes("-i '" + path + "' -map 0:a -c copy -f ac3");
        ASSERT_FALSE(ac3.empty());
        for (size_t i = 0; i + 1 < ac3.size(); i += 2)
            std::swap(ac3[i], ac3[i + 1]);

        Driver driver(CStreamAnalyzer::createStreamAnalyzer(30));
        feedPieces(driver, data, 0, rng);
        const auto video = framesOfType(driver, 1);
        ASSERT_EQ(video.size(), probed.size());
        int bigKeyFrames = 0;
        for (size_t k = 0; k < video.size(); ++k) {
            SCOPED_TRACE(k);
            const SP_FRAME_INFO& f = video[k]->info;
            EXPECT_EQ(f.valid, 0);
            EXPECT_EQ(f.framesubtype == 0, probed[k].key);
            EXPECT_EQ(f.timestamp, probed[k].dtsMs);
            // ffmpeg puts a one-slice table of 9 bytes in front.
            EXPECT_EQ(f.framedatalen + 9, probed[k].size);
            EXPECT_EQ(f.encodetype, c.second);
            EXPECT_EQ(f.width, 352);
            EXPECT_EQ(f.height, 288);
            EXPECT_EQ(f.rate, 25);
            EXPECT_EQ(f.frameseq, int(k + 1));
            bigKeyFrames += f.framesubtype == 0 && f.framedatalen >= 0x4000;
        }
        EXPECT_GT(bigKeyFrames, 0);
        const auto audio = framesOfType(driver, 2);
        EXPECT_TRUE(joinedBodies(audio) == ac3);
        ASSERT_FALSE(audio.empty());
        EXPECT_EQ(audio[0]->info.encodetype, 49);
        EXPECT_EQ(audio[0]->info.samplespersec, 48000);
        EXPECT_EQ(audio[0]->info.channels, 1);
        EXPECT_EQ(audio[0]->info.bitspersample, 16);
        EXPECT_EQ(audio.back()->info.frameseq, int(audio.size()));
        // Detected from its first bytes, the stream reaches this reader.
        EXPECT_EQ(ReaderTest::parseWithComponent("UNKNOWN", data, 4096).size(), video.size() + audio.size());
    }
}

TEST(RMStream, VariableLengthNumbers)
{
    struct Case {
        Bytes bytes;
        bool ok;
        uint32_t value;
        int used;
    } cases[] = {
        {{0x00, 0x01, 0x80, 0x00}, true, 0x18000, 4},
        {{0x40, 0x05}, true, 5, 2},
        {{0x7F, 0xFF}, true, 0x3FFF, 2},
        {{0x80, 0x01, 0x00, 0x02}, true, 0x10002, 4},
        {{0x00, 0x01, 0x80}, false, 0, 0},
        {{0x40}, false, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t value = 0;
        int used = 0;
        EXPECT_EQ(CRMStream::readNumber(c.bytes.data(), int(c.bytes.size()), &value, &used), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(used, c.used);
        }
    }
}

TEST(RMStream, FramesSpreadOverPacketsAndAudioOfEveryHeader)
{
    const Bytes codec = {0x12, 0x10, 0x56, 0xE5, 0x00};
    Bytes data = header(realAudio(4, 44100, 16, 2, "raac", codec));
    const Bytes a = filled(0x5000, 0xA1), b = filled(300, 0xB2), c = filled(200, 0xC3), d = filled(50, 0xD4);
    const uint32_t total = uint32_t(a.size() + b.size() + c.size());
    for (const Bytes& p : {packet(0, 1000, 2, fragment(0, total, 0, a)), packet(1, 1010, 0, filled(64, 0x61)),
                           packet(0, 1000, 2, fragment(0, total, uint32_t(a.size()), b)),
                           packet(7, 1020, 0, filled(40, 0x77)),
                           packet(0, 1000, 2, fragment(2, total, uint32_t(a.size() + b.size()), c)),
                           // Kind 1 waits for the next kind 2 or 3.
                           packet(0, 1040, 0, fragment(1, 0, 0, d)), packet(0, 1040, 0, fragment(3, 999, 0, d))})
        data.insert(data.end(), p.begin(), p.end());

    for (size_t piece : {size_t(1), size_t(100), data.size()}) {
        SCOPED_TRACE(piece);
        const std::vector<Frame> frames = readRm(data, piece);
        ASSERT_EQ(frames.size(), 3u);
        // The audio packet went out while the video frame was assembled.
        const Frame& first = frames[1];
        EXPECT_EQ(first.info.frametype, 1);
        EXPECT_EQ(first.info.encodetype, 45);
        EXPECT_EQ(first.info.width, 640);
        EXPECT_EQ(first.info.framesubtype, 0);
        EXPECT_EQ(first.info.timestamp, 1000);
        EXPECT_EQ(first.info.valid, 0);
        Bytes joined = a;
        joined.insert(joined.end(), b.begin(), b.end());
        joined.insert(joined.end(), c.begin(), c.end());
        EXPECT_TRUE(first.bytes == joined);

        const Frame& audio = frames[0];
        EXPECT_EQ(audio.info.frametype, 2);
        EXPECT_EQ(audio.info.encodetype, 26);
        EXPECT_EQ(audio.info.samplespersec, 44100);
        EXPECT_EQ(audio.info.channels, 2);
        EXPECT_EQ(audio.info.timestamp, 1010);
        EXPECT_TRUE(audio.body == filled(64, 0x61));

        const Frame& second = frames[2];
        EXPECT_EQ(second.info.framesubtype, 1);
        EXPECT_EQ(second.info.frameseq, 2);
        EXPECT_EQ(second.bytes.size(), 2 * d.size());
        // The announced 999 bytes are not what was assembled.
        EXPECT_EQ(second.info.valid, 2);
        // P frames take what the key frame had.
        EXPECT_EQ(second.info.width, 640);
    }

    // RealAudio 5 "dnet" and RealAudio 3.
    for (const auto& c : {std::make_tuple(realAudio(5, 22050, 16, 1, "dnet", {}), 49, 22050),
                          std::make_tuple(Bytes{'.', 'r', 'a', 0xFD, 0, 3, 0, 0}, 0, 8000)}) {
        Bytes s = header(std::get<0>(c));
        const Bytes p = packet(1, 5, 0, filled(20, 1));
        s.insert(s.end(), p.begin(), p.end());
        const std::vector<Frame> frames = readRm(s, 33);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].info.encodetype, std::get<1>(c));
        EXPECT_EQ(frames[0].info.samplespersec, std::get<2>(c));
        EXPECT_EQ(frames[0].info.codecdatalen, 0);
    }
}

TEST(RMStream, HeaderChunksCutAnywhereAndBrokenLengthsStillAdvance)
{
    const Bytes codec = {1, 2, 3, 4, 5, 6};
    Bytes data;
    // A chunk of size 0, a stray id, then the header proper.
    for (const Bytes& junk : {Bytes{'P', 'R', 'O', 'P', 0, 0, 0, 0, 0, 0}, Bytes{'M', 'D', 'P', 'R', 0, 0, 0, 4, 0, 0},
                              Bytes{'C', 'O', 'N', 'T', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}})
        data.insert(data.end(), junk.begin(), junk.end());
    const Bytes h = header(realAudio(4, 8000, 16, 1, "raac", codec));
    data.insert(data.end(), h.begin(), h.end());
    // Packets whose length is 0 or below the header move on by the header.
    for (const Bytes& p : {packet(1, 1, 0, {}, 0), packet(1, 2, 0, {}, 5), packet(1, 3, 0, filled(10, 3)),
                           packet(0, 4, 2, fragment(2, 10, 0, filled(10, 4)))})
        data.insert(data.end(), p.begin(), p.end());

    const std::vector<Frame> whole = readRm(data, data.size());
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].info.timestamp, 3);
    EXPECT_TRUE(whole[0].body == filled(10, 3));
    ASSERT_EQ(whole[0].info.codecdatalen, int(codec.size()));
    EXPECT_EQ(whole[1].info.timestamp, 4);
    EXPECT_EQ(whole[1].info.valid, 0);
    for (size_t cut = 1; cut < data.size(); ++cut) {
        Driver d(CStreamAnalyzer::createStreamAnalyzer(30));
        d.feed(data.data(), cut);
        d.feed(data.data() + cut, data.size() - cut);
        ASSERT_EQ(d.sink.frames.size(), 2u) << cut;
        EXPECT_EQ(d.sink.frames[0].info.samplespersec, 8000) << cut;
        EXPECT_EQ(d.sink.frames[1].info.width, 640) << cut;
    }
}

TEST(RMStream, AFrameBeyondTheCapIsDroppedAndTheNextOneComes)
{
    Bytes data = header(realAudio(4, 8000, 16, 1, "dnet", {}));
    const Bytes part = filled(60000, 0x42);
    Driver d(CStreamAnalyzer::createStreamAnalyzer(30));
    d.feed(data.data(), data.size());
    for (int k = 0; k * int(part.size()) <= CRMStream::kMaxFrame; ++k) {
        const Bytes p = packet(0, 1, 2, fragment(0, 0x1000000, 0, part));
        d.feed(p.data(), p.size());
    }
    const Bytes end = packet(0, 1, 2, fragment(2, 0x1000000, 0, part));
    d.feed(end.data(), end.size());
    EXPECT_TRUE(d.sink.frames.empty());
    const Bytes next = packet(0, 2, 2, fragment(2, 5, 0, filled(5, 9)));
    d.feed(next.data(), next.size());
    ASSERT_EQ(d.sink.frames.size(), 1u);
    EXPECT_EQ(d.sink.frames[0].info.timestamp, 2);
    EXPECT_EQ(d.sink.frames[0].info.valid, 0);
}

} // namespace vl_test_RMStreamTest
