// The Kaer reader on packet streams built around ffmpeg's H.264 access
// units: frames are runs of one frame number, bodies are the units byte for
// byte whichever packet form carries them, the last frame comes at the end
// of input, and the rate estimate follows the packets' hundredths.
#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/company/KaerStream.h"
#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"

namespace vl_test_KaerStreamTest {

using namespace Zolva::StreamParser;
using namespace VendorFixtures;
using ReaderTest::Frame;

namespace {

Bytes packet(uint16_t number, uint8_t hundredths, uint8_t kind, const Bytes& payload)
{
    Bytes p;
    putLE16(p, number);
    p.resize(8, 0);
    p.push_back(hundredths);
    p.push_back(kind);
    putLE16(p, uint32_t(payload.size()));
    append(p, payload);
    return p;
}

struct Built {
    Bytes stream;
    std::vector<Bytes> raws;   // per delivered frame, in order
    std::vector<Bytes> bodies;
    std::vector<int> types;
};

// Each unit in packets of at most 40 bytes: the first with the marker as
// its start code (kind 0x05), the others behind a marker (kind 0x85); an
// audio frame of two packets behind every odd picture.
Built build(const std::vector<AccessUnit>& units, uint8_t firstHundredths)
{
    Built b;
    b.stream = text("KAER");
    append(b.stream, {0x12, 0x34, 0x56});
    uint16_t number = 100;
    for (size_t k = 0; k < units.size(); ++k) {
        // Four-byte start codes, the first of which is the packet marker.
        const Bytes au = annexB(units[k].nals);
        const uint8_t t = uint8_t((firstHundredths + 10 * k) % 100);
        Bytes raw;
        size_t first = std::min<size_t>(au.size(), 40);
        append(raw, packet(number, t, 0x05, Bytes(au.begin(), au.begin() + long(first))));
        for (size_t off = first; off < au.size(); off += 36) {
            Bytes payload = {0, 0, 0, 1};
            append(payload, Bytes(au.begin() + long(off), au.begin() + long(std::min(au.size(), off + 36))));
            append(raw, packet(number, uint8_t(t + 1), 0x85, payload));
        }
        ++number;
        append(b.stream, raw);
        b.raws.push_back(raw);
        b.bodies.push_back(au);
        b.types.push_back(1);
        if (k % 2) {
            Bytes audioRaw, audio;
            for (int part = 0; part < 2; ++part) {
                Bytes payload = {0, 0, 0, 1};
                Bytes samples(80, uint8_t(0xD0 + part));
                append(payload, samples);
                append(audio, samples);
                append(audioRaw, packet(number, t, 'P', payload));
            }
            ++number;
            append(b.stream, audioRaw);
            b.raws.push_back(audioRaw);
            b.bodies.push_back(audio);
            b.types.push_back(2);
        }
    }
    return b;
}

std::vector<Frame> run(const Bytes& data, size_t piece, bool flush = true)
{
    std::vector<size_t> cuts;
    for (size_t c = piece; piece && c < data.size(); c += piece)
        cuts.push_back(c);
    return runPieces(CStreamAnalyzer::createStreamAnalyzer(148), data, cuts, flush);
}

} // namespace

TEST(KaerStream, FramesAreRunsOfOneFrameNumberHoweverTheInputIsCut)
{
    const std::vector<AccessUnit> units = h264AccessUnits(12);
    ASSERT_EQ(units.size(), 12u);
    // Hundredths 95, 5, 15, ...: the wrap counts as 10.
    const Built b = build(units, 95);
    const std::vector<Frame> whole = run(b.stream, 0);
    ASSERT_EQ(whole.size(), b.raws.size());
    int video = 0, audio = 0;
    for (size_t k = 0; k < whole.size(); ++k) {
        const SP_FRAME_INFO& i = whole[k].info;
        EXPECT_EQ(whole[k].bytes, b.raws[k]) << k;
        EXPECT_EQ(whole[k].body, b.bodies[k]) << k;
        EXPECT_EQ(i.frametype, b.types[k]);
        EXPECT_EQ(i.valid, 0);
        if (i.frametype == 1) {
            EXPECT_EQ(i.frameseq, ++video);
            EXPECT_EQ(i.encodetype, 4);
            EXPECT_EQ(i.framesubtype, (video - 1) % 6 == 0 ? 0 : 1);
            EXPECT_EQ(i.width, 64);
            // Ten frames 10 hundredths apart after the first give 10.
            EXPECT_EQ(i.rate, video > 10 ? 10 : 25) << video;
        } else {
            EXPECT_EQ(i.frameseq, ++audio);
            EXPECT_EQ(i.encodetype, 14);
            EXPECT_EQ(i.samplespersec, 8000);
            EXPECT_EQ(i.bitspersample, 8);
            EXPECT_EQ(i.channels, 1);
        }
    }
    // The last frame waits for the end of input.
    EXPECT_EQ(run(b.stream, 0, false).size(), whole.size() - 1);
    // Pieces ending anywhere, also inside the next packet's first 16 bytes.
    for (size_t piece : {1, 5, 15, 16, 17, 300}) {
        const std::vector<Frame> cut = run(b.stream, piece);
        ASSERT_EQ(cut.size(), whole.size()) << piece;
        for (size_t k = 0; k < cut.size(); ++k) {
            EXPECT_EQ(cut[k].bytes, whole[k].bytes) << piece << " " << k;
            EXPECT_EQ(cut[k].body, whole[k].body) << piece << " " << k;
            EXPECT_EQ(cut[k].info.rate, whole[k].info.rate);
        }
    }
}

TEST(KaerStream, GarbageBehindAFrameMarksItInvalidAndIsSkipped)
{
    const std::vector<AccessUnit> units = h264AccessUnits(3);
    ASSERT_EQ(units.size(), 3u);
    std::vector<Bytes> es;
    for (const AccessUnit& u : units)
        es.push_back(annexB(u.nals));
    Bytes s = packet(1, 0, 0x05, es[0]);
    append(s, {0xEE, 0xEE, 0x00, 0x00, 0x00});
    append(s, packet(2, 4, 0x05, es[1]));
    append(s, packet(3, 8, 0x05, es[2]));
    for (size_t piece : {0, 1, 9}) {
        const std::vector<Frame> f = run(s, piece);
        ASSERT_EQ(f.size(), 3u) << piece;
        EXPECT_EQ(f[0].info.valid, 2);
        EXPECT_EQ(f[0].info.framedatalen, 16);
        EXPECT_EQ(f[0].body, Bytes({0, 0, 0, 1}));
        EXPECT_EQ(f[1].info.valid, 0);
        EXPECT_EQ(f[1].body, es[1]);
        EXPECT_EQ(f[2].body, es[2]);
    }
}

TEST(KaerStream, OnlyAFewBytesWaitWhileNoFrameIsGathered)
{
    std::unique_ptr<IStreamAnalzyer> reader(CStreamAnalyzer::createStreamAnalyzer(148));
    ReaderTest::Driver d(reader.release());
    const Bytes noise(5000, 0x5A);
    d.feed(noise.data(), noise.size());
    EXPECT_LE(d.carried(), 15);
    EXPECT_TRUE(d.sink.frames.empty());
}

} // namespace vl_test_KaerStreamTest
