// The fixed-header vendor readers (SANLI, DVR, PU8000, LVFF, TDWY, HENGYI,
// HUANGHE, LANGCHI) on streams built from the formats' layouts around
// ffmpeg's H.264 access units: every cut of the input gives the same frames,
// bodies are the units byte for byte, and damaged headers give invalid
// bytes that reach to the next header.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/company/FixedHeaderStreams.h"
#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"
#include "mediaparser/streamparser/IStreamParser.h"
#include "mediaparser/streamparser/StreamParserModule.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/TestSupport.h"

namespace vl_test_FixedHeaderStreamsTest {

using namespace Zolva::StreamParser;
using namespace VendorFixtures;
using ReaderTest::Frame;

namespace {

// One frame of the format around `payload`; k counts the frames from 0.
using FrameWriter = std::function<Bytes(const Bytes& payload, int k)>;

struct Format {
    const char* name;
    int type;
    FrameWriter frame;
    Bytes prefix; // file header
    bool heldBack; // the last frame waits for four more bytes or the end of input
};

Bytes sanli(const Bytes& p, uint8_t kind, uint32_t length)
{
    Bytes f = {0x00, 0x0D, 0x53, 0x54};
    putLE32(f, length);
    f.resize(15, 0);
    f.push_back(kind);
    f.resize(32, 0);
    append(f, p);
    return f;
}

Bytes dvr(const Bytes& p, uint32_t length)
{
    Bytes f = {0x10, 0x00, 0x09, 0x02};
    putLE32(f, length);
    f.resize(16, 0);
    append(f, p);
    return f;
}

Bytes pu8000(const Bytes& p, uint32_t one, uint8_t kind)
{
    Bytes f = {0x01, 0, 0, 0};
    putLE32(f, one);
    f.resize(16, 0);
    putLE32(f, uint32_t(p.size()));
    append(f, {0, kind, 0, 0});
    append(f, p);
    return f;
}

Bytes lvff(const Bytes& p, int32_t size, uint16_t rate)
{
    Bytes f = text("00dc");
    putLE32(f, uint32_t(size));
    putLE32(f, 40000);
    putLE16(f, 0);
    putLE16(f, rate);
    append(f, p);
    return f;
}

Bytes tdwyVideo(const Bytes& p, int k)
{
    Bytes f = {0, 0, 0, 2};
    f.resize(12, 0);
    putLE32(f, uint32_t(k + 1));
    putLE32(f, uint32_t(40 * k));
    putLE32(f, uint32_t(p.size()));
    f.resize(32, 0);
    append(f, p);
    return f;
}

Bytes hengyiHeader(uint16_t rate, uint16_t samples)
{
    Bytes f = {0, 0, 1, 0xC6};
    f.resize(10, 0);
    putLE16(f, rate);
    putLE16(f, samples);
    f.resize(19, 0);
    return f;
}

Bytes hengyi(const Bytes& p, uint8_t kind, uint32_t n)
{
    Bytes f = {0, 0, 1, 0xC7, kind};
    f.resize(14, 0);
    putLE32(f, n);
    f.resize(22, 0);
    append(f, p);
    return f;
}

Bytes huanghe(const Bytes& p, int32_t size)
{
    Bytes f = {0, 0, 1, 0x0B};
    putLE32(f, uint32_t(size));
    f.resize(22, 0);
    putLE16(f, 320);
    putLE16(f, 240);
    putLE16(f, 0);
    putLE16(f, 15);
    f.resize(36, 0);
    putLE32(f, 777);
    f.resize(44, 0);
    append(f, p);
    return f;
}

Bytes langchi(const Bytes& p, bool extension, bool h264Tag, uint32_t kind = 0)
{
    Bytes f = {0, 0, 1, 0xB3};
    putLE32(f, 1234);
    putLE32(f, 0);
    putLE32(f, kind);
    putLE32(f, 0);
    putLE32(f, kind == 16 ? 0 : uint32_t(p.size()));
    putLE32(f, kind == 16 ? uint32_t(p.size()) : 0);
    if (extension) {
        append(f, text("LAUNCHDIGITAL"));
        f.resize(48, 0);
        append(f, h264Tag ? text("H264") : text("XVID"));
        f.resize(56, 0);
        putLE16(f, 64);
        putLE16(f, 48);
        f.resize(88, 0);
    }
    append(f, p);
    return f;
}

const std::vector<Format>& formats()
{
    static const std::vector<Format> list = {
        {"SANLI", 143, [](const Bytes& p, int) { return sanli(p, 1, uint32_t(p.size())); }, {}, false},
        {"DVR", 139, [](const Bytes& p, int) { return dvr(p, uint32_t(p.size())); }, {}, false},
        {"PU8000", 138, [](const Bytes& p, int) { return pu8000(p, 1, 5); }, {}, false},
        {"LVFF", 134, [](const Bytes& p, int) { return lvff(p, int32_t(p.size() + 8), 25); }, {}, false},
        {"TDWY", 132, tdwyVideo, {}, true},
        {"HENGYI", 129, [](const Bytes& p, int) { return hengyi(p, 1, uint32_t(p.size() + 4)); },
         hengyiHeader(25, 8000), false},
        {"HUANGHE", 130, [](const Bytes& p, int) { return huanghe(p, int32_t(p.size() + 32)); }, {}, false},
        {"LANGCHI", 131, [](const Bytes& p, int) { return langchi(p, true, true); }, {}, false},
    };
    return list;
}

const std::vector<AccessUnit>& units()
{
    static const std::vector<AccessUnit> u = h264AccessUnits(8);
    return u;
}

Bytes build(const Format& f, size_t from = 0, const std::vector<AccessUnit>& pictures = units())
{
    Bytes s = f.prefix;
    for (size_t k = from; k < pictures.size(); ++k)
        append(s, f.frame(pictures[k].bytes, int(k)));
    return s;
}

std::vector<Frame> run(int type, const Bytes& data, size_t piece, bool flush = true)
{
    std::unique_ptr<IStreamAnalzyer> reader(CStreamAnalyzer::createStreamAnalyzer(type));
    EXPECT_TRUE(reader);
    if (!reader)
        return {};
    std::vector<size_t> cuts;
    for (size_t c = piece; piece && c < data.size(); c += piece)
        cuts.push_back(c);
    return runPieces(reader.release(), data, cuts, flush);
}

void expectSame(const std::vector<Frame>& a, const std::vector<Frame>& b, const std::string& what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].bytes, b[k].bytes) << what << " frame " << k;
        EXPECT_EQ(a[k].body, b[k].body) << what << " frame " << k;
        EXPECT_EQ(0, std::memcmp(&a[k].info.frametype, &b[k].info.frametype, 4 * sizeof(int32_t)));
        EXPECT_EQ(a[k].info.frameseq, b[k].info.frameseq);
        EXPECT_EQ(a[k].info.valid, b[k].info.valid);
    }
}

} // namespace

TEST(FixedHeaderStreams, BodiesAreTheUnitsHoweverTheInputIsCut)
{
    ASSERT_EQ(units().size(), 8u);
    for (const Format& f : formats()) {
        SCOPED_TRACE(f.name);
        const Bytes stream = build(f);
        const std::vector<Frame> whole = run(f.type, stream, 0);
        ASSERT_EQ(whole.size(), units().size());
        for (size_t k = 0; k < whole.size(); ++k) {
            const SP_FRAME_INFO& i = whole[k].info;
            EXPECT_EQ(whole[k].body, units()[k].bytes) << k;
            EXPECT_EQ(i.valid, 0);
            EXPECT_EQ(i.frametype, 1);
            EXPECT_EQ(i.framesubtype, k % 6 == 0 ? 0 : 1) << k;
            EXPECT_EQ(i.encodetype, 2);
            EXPECT_EQ(i.frameseq, int(k + 1));
            EXPECT_EQ(i.deinterlace, 2);
            if (f.type != 130) {
                EXPECT_EQ(i.width, 64);
                EXPECT_EQ(i.height, 48);
            }
        }
        expectSame(whole, run(f.type, stream, 1), "one byte at a time");
        for (size_t piece : {3, 17, 250, 1021})
            expectSame(whole, run(f.type, stream, piece), "pieces of " + std::to_string(piece));
        // Garbage in front is passed over.
        Bytes noisy = {0xEE, 0x00, 0x01, 0x02, 0xEE, 0x00};
        append(noisy, stream);
        expectSame(whole, run(f.type, noisy, 7), "garbage in front");
        // Without the end of input: every frame, but TDWY's last, which
        // waits for four bytes behind it.
        EXPECT_EQ(run(f.type, stream, 0, false).size(), units().size() - (f.heldBack ? 1 : 0));
    }
}

TEST(FixedHeaderStreams, FilesAreIndexedAsTheStreamIsRead)
{
    Zolva::TestSupport::CTempDir dir;
    for (const Format& f : formats()) {
        SCOPED_TRACE(f.name);
        const Bytes stream = build(f);
        FileTest::expectIndexedLikeParse(f.type, stream, run(f.type, stream, 0), dir.path());
        const int type = f.type;
        FileTest::survivesDamage([type] { return createFileAnalyzer(type); }, stream, dir.path());
    }
}

// The component never sees the end of a live stream: a frame whose bytes
// are all there goes out even when nothing follows it yet.
TEST(FixedHeaderStreams, TheComponentReadsEveryFormatByNameWithoutAnEndOfInput)
{
    Zolva::Component::initComponentFramework();
    registerStreamParser();
    static const std::vector<AccessUnit> pictures = h264AccessUnits(100);
    ASSERT_EQ(pictures.size(), 100u);
    for (const Format& f : formats()) {
        Bytes stream = build(f, 0, pictures);
        for (size_t piece : {size_t(0), size_t(4096)}) {
            SCOPED_TRACE(std::string(f.name) + " pieces of " + std::to_string(piece));
            auto parser = Zolva::Component::createComponentObject<IStreamParser>(
                f.name, Zolva::Component::localClassId, Zolva::Component::emptyServerInfo);
            ASSERT_TRUE(parser);
            std::vector<Bytes> bodies;
            for (size_t at = 0; at < stream.size();) {
                const size_t n = piece ? std::min(piece, stream.size() - at) : stream.size();
                EXPECT_TRUE(parser->inputData(stream.data() + at, int32_t(n)));
                at += n;
                FrameInfoMap map;
                Zolva::Memory::TSharedPtr<IStreamParserData> data;
                while (parser->getFrame(map, data)) {
                    const int64_t header = map["headerlen"];
                    const int64_t body = map["framebodylen"];
                    ASSERT_TRUE(data);
                    ASSERT_LE(header + body, int64_t(data->getLength()));
                    bodies.emplace_back(data->getData() + header, data->getData() + header + body);
                    map.clear();
                }
            }
            ASSERT_EQ(bodies.size(), pictures.size() - (f.heldBack ? 1 : 0));
            for (size_t k = 0; k < bodies.size(); ++k)
                EXPECT_EQ(bodies[k], pictures[k].bytes) << k;
        }
    }
}

// Before the first I frame the stream parameters are not known.
TEST(FixedHeaderStreams, FramesBeforeTheFirstIFrameCarryNoParameters)
{
    const std::vector<Frame> frames = run(143, build(formats()[0], 1), 0);
    ASSERT_EQ(frames.size(), 7u);
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(frames[k].info.encodetype, 0);
        EXPECT_EQ(frames[k].info.width, 0);
        EXPECT_EQ(frames[k].info.rate, 0);
    }
    EXPECT_EQ(frames[5].info.framesubtype, 0);
    EXPECT_EQ(frames[5].info.encodetype, 2);
    EXPECT_EQ(frames[6].info.width, 64);
}

struct Damaged {
    const char* what;
    int type;
    Bytes stream;
    std::vector<int32_t> lengths; // frame lengths of the records, -1: valid frame of any length
    std::vector<int32_t> valid;
    // The damage shows only in the four bytes behind a frame: an input cut
    // right behind it delivers the frame as built before they come.
    bool seenBehind = false;
};

TEST(FixedHeaderStreams, DamagedHeadersGiveInvalidBytesUpToTheNextHeader)
{
    const Bytes& p0 = units()[0].bytes;
    const Bytes& p1 = units()[1].bytes;
    const int32_t s0 = int32_t(p0.size());
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& b : parts)
            append(out, b);
        return out;
    };
    const std::vector<Damaged> cases = {
        {"SANLI kind 2", 143, cat({sanli(p0, 2, s0), sanli(p1, 1, uint32_t(p1.size()))}), {s0 + 32, -1}, {2, 0}},
        {"SANLI no marker behind", 143, cat({sanli(p0, 1, s0), {1, 2, 3, 4, 5}, sanli(p1, 1, uint32_t(p1.size()))}),
         {s0 + 37, -1}, {2, 0}, true},
        {"SANLI huge length", 143, cat({sanli(p0, 1, 0xFFFFFFF0u), sanli(p1, 1, uint32_t(p1.size()))}),
         {s0 + 32, -1}, {2, 0}},
        {"DVR short length", 139, cat({dvr(p0, 100), dvr(p1, uint32_t(p1.size()))}), {s0 + 16, -1}, {2, 0}, true},
        {"PU8000 second word", 138, cat({pu8000(p0, 2, 5), pu8000(p1, 1, 5)}), {8, -1}, {2, 0}},
        {"LVFF size below 8", 134, cat({lvff(p0, 5, 25), lvff(p1, int32_t(p1.size() + 8), 25)}), {s0 + 16, -1},
         {2, 0}},
        {"LVFF negative size", 134, cat({lvff(p0, -40, 25), lvff(p1, int32_t(p1.size() + 8), 25)}), {s0 + 16, -1},
         {2, 0}},
        {"HENGYI N below 4", 129, cat({hengyi(p0, 1, 2), hengyi(p1, 1, uint32_t(p1.size() + 4))}), {s0 + 22, -1},
         {2, 0}},
        {"HENGYI kind 3", 129, cat({hengyi(p0, 3, s0 + 4), hengyi(p1, 1, uint32_t(p1.size() + 4))}),
         {s0 + 22, -1}, {2, 0}},
        {"HUANGHE S below 32", 130, cat({huanghe(p0, 31), huanghe(p1, int32_t(p1.size() + 32))}), {s0 + 44, -1},
         {2, 0}},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t piece : {size_t(0), size_t(1), size_t(13)}) {
            if (c.seenBehind && piece != 0)
                continue;
            const std::vector<Frame> frames = run(c.type, c.stream, piece);
            ASSERT_EQ(frames.size(), c.lengths.size()) << piece;
            for (size_t k = 0; k < frames.size(); ++k) {
                if (c.lengths[k] >= 0) {
                    EXPECT_EQ(frames[k].info.framedatalen, c.lengths[k]) << k << " piece " << piece;
                }
                EXPECT_EQ(frames[k].info.valid, c.valid[k]) << k;
            }
            EXPECT_EQ(frames.back().body, p1);
        }
    }
    // Cut right behind a frame, the damage behind it has not come yet: the
    // frame goes out as built, and the bytes that follow are passed over.
    const Bytes s = cat({sanli(p0, 1, s0), {1, 2, 3, 4, 5}, sanli(p1, 1, uint32_t(p1.size()))});
    for (bool flush : {false, true}) {
        const std::vector<Frame> frames =
            runPieces(CStreamAnalyzer::createStreamAnalyzer(143), s, {size_t(s0) + 32}, flush);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].info.valid, 0);
        EXPECT_EQ(frames[0].body, p0);
        EXPECT_EQ(frames[1].info.valid, 0);
        EXPECT_EQ(frames[1].body, p1);
    }
}

TEST(FixedHeaderStreams, FormatFields)
{
    const Bytes& p0 = units()[0].bytes;
    const Bytes& p1 = units()[1].bytes;

    // LVFF: the rate of the header wins over the elementary stream's.
    {
        Bytes s = lvff(p0, int32_t(p0.size() + 8), 12);
        append(s, lvff(p1, int32_t(p1.size() + 8), 12));
        const auto frames = run(134, s, 0);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].info.rate, 12);
        EXPECT_EQ(frames[1].info.rate, 12);
        EXPECT_EQ(frames[0].info.timestamp, 40000);
    }
    // TDWY: a video frame waits for four bytes behind it; audio frames are
    // 324 bytes of A-law.
    {
        const Bytes v = tdwyVideo(p0, 6);
        std::unique_ptr<IStreamAnalzyer> reader(CStreamAnalyzer::createStreamAnalyzer(132));
        ReaderTest::Driver d(reader.release());
        d.feed(v.data(), v.size());
        EXPECT_TRUE(d.sink.frames.empty());
        Bytes audio = {0, 1, 0xA0, 0};
        audio.resize(324, 0x55);
        d.feed(audio.data(), 3);
        EXPECT_TRUE(d.sink.frames.empty());
        d.feed(audio.data() + 3, audio.size() - 3);
        ASSERT_EQ(d.sink.frames.size(), 1u);
        EXPECT_EQ(d.sink.frames[0].info.frameseq, 7);
        EXPECT_EQ(d.sink.frames[0].info.timestamp, 240);
        d.flush();
        ASSERT_EQ(d.sink.frames.size(), 2u);
        const SP_FRAME_INFO& a = d.sink.frames[1].info;
        EXPECT_EQ(a.frametype, 2);
        EXPECT_EQ(a.framedatalen, 324);
        EXPECT_EQ(a.framebodylen, 320);
        EXPECT_EQ(a.encodetype, 14);
        EXPECT_EQ(a.samplespersec, 8000);
        EXPECT_EQ(a.bitspersample, 16);
    }
    // HENGYI: the file header's rate and audio rate; without it both stay
    // as the stream says.
    {
        Bytes audio(40, 0x11);
        for (bool withHeader : {true, false}) {
            Bytes s = withHeader ? hengyiHeader(10, 16000) : Bytes{0xAB, 0xCD};
            append(s, hengyi(p0, 1, uint32_t(p0.size() + 4)));
            append(s, hengyi(audio, 8, 44));
            append(s, hengyi(p1, 2, uint32_t(p1.size() + 4)));
            const auto frames = run(129, s, 5);
            ASSERT_EQ(frames.size(), 3u);
            if (withHeader) {
                EXPECT_EQ(frames[0].info.rate, 10);
            }
            EXPECT_EQ(frames[1].info.frametype, 2);
            EXPECT_EQ(frames[1].info.frameseq, 1);
            EXPECT_EQ(frames[1].info.samplespersec, withHeader ? 16000 : 0);
            EXPECT_EQ(frames[1].body, audio);
            EXPECT_EQ(frames[2].info.frameseq, 2);
        }
    }
    // HUANGHE: size, rate and timestamp from the header.
    {
        const auto frames = run(130, huanghe(p0, int32_t(p0.size() + 32)), 0);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].info.width, 320);
        EXPECT_EQ(frames[0].info.height, 240);
        EXPECT_EQ(frames[0].info.rate, 15);
        EXPECT_EQ(frames[0].info.timestamp, 777);
    }
    // LANGCHI: "H264" in the extension decides the coding even for a first
    // picture without parameter sets; without it detection finds nothing.
    {
        Bytes slices;
        for (const Nal& n : units()[0].nals)
            if (n.type() == 5) {
                append(slices, {0, 0, 0, 1});
                append(slices, n.bytes);
            }
        ASSERT_FALSE(slices.empty());
        for (bool tag : {true, false}) {
            Bytes s = langchi(slices, true, tag);
            Bytes audio(30, 0x22);
            append(s, langchi(audio, false, false, 16));
            const auto frames = run(131, s, 0);
            ASSERT_EQ(frames.size(), 2u);
            EXPECT_EQ(frames[0].info.encodetype, tag ? 2 : 0);
            EXPECT_EQ(frames[0].info.framedatalen, int32_t(slices.size() + 88));
            EXPECT_EQ(frames[0].body, slices);
            EXPECT_EQ(frames[1].info.frametype, 2);
            EXPECT_EQ(frames[1].body, audio);
        }
        // Without the extension the frame is header and payload only.
        const auto plain = run(131, langchi(p0, false, false), 0);
        ASSERT_EQ(plain.size(), 1u);
        EXPECT_EQ(plain[0].info.framedatalen, int32_t(p0.size() + 28));
        EXPECT_EQ(plain[0].body, p0);
    }
}

// Bit flips and truncation: every record stays inside the bytes it points
// to (the sanitizer build checks the reads).
TEST(FixedHeaderStreams, FlippedAndTruncatedStreamsStayInBounds)
{
    std::mt19937 rng(64);
    for (const Format& f : formats()) {
        SCOPED_TRACE(f.name);
        const Bytes clean = build(f);
        for (int round = 0; round < 20; ++round) {
            Bytes s = clean;
            std::uniform_int_distribution<size_t> at(0, s.size() - 1);
            for (int flips = 0; flips < 8; ++flips)
                s[at(rng)] ^= uint8_t(1u << (rng() % 8));
            s.resize(at(rng));
            for (const Frame& fr : run(f.type, s, 1 + rng() % 200)) {
                EXPECT_GE(fr.info.framedatalen, 0);
                EXPECT_GE(fr.info.framebodylen, 0);
                if (fr.info.frameptr && fr.info.bodyptr) {
                    EXPECT_GE(fr.info.bodyptr, fr.info.frameptr);
                    EXPECT_LE(fr.info.bodyptr + fr.info.framebodylen, fr.info.frameptr + fr.info.framedatalen);
                }
            }
        }
    }
}

} // namespace vl_test_FixedHeaderStreamsTest
