// The Liyuan reader on frames built around ffmpeg's H.264 access units in
// the vendor's three length-prefixed layouts and its split start-code kind:
// bodies hold the units byte for byte, every split of the input gives the
// same frames, and the gatherer never reads outside its payload.
#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/company/LiyuanStream.h"
#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"

namespace vl_test_LiyuanStreamTest {

using namespace Zolva::StreamParser;
using namespace VendorFixtures;
using ReaderTest::Driver;

namespace {

enum Layout { kA, kB, kC };

// The payload of a kind-0x40 frame and the body the reader must make of it.
Bytes n264Payload(const AccessUnit& au, Layout layout, Bytes* expected)
{
    Bytes p;
    std::vector<Nal> kept;
    if (layout == kA) {
        append(p, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
        for (const Nal& n : au.nals) {
            putLE32(p, uint32_t(n.bytes.size() + 4));
            append(p, {0, 0, 0, 1});
            append(p, n.bytes);
        }
    } else if (layout == kB) {
        append(p, {0xFF, 0xFF, 0xFF, 0xFF});
        putLE32(p, uint32_t(au.nals.size()));
        for (const Nal& n : au.nals) {
            putLE32(p, uint32_t(n.bytes.size()));
            append(p, n.bytes);
            while (p.size() % 4)
                p.push_back(0xEE);
        }
    } else {
        append(p, {0x11, 0x22, 0x33, 0x44});
        for (const Nal& n : au.nals) {
            putLE16(p, uint32_t(n.bytes.size() + 4));
            append(p, {0xAA, 0xBB, 0, 0, 0, 1});
            append(p, n.bytes);
        }
    }
    *expected = annexB(au.nals);
    return p;
}

Bytes frame(uint8_t kind, const Bytes& payload, uint8_t byte9, uint32_t word12)
{
    Bytes f = text("NWJK");
    putLE32(f, uint32_t(payload.size()));
    append(f, {0, byte9, 0, kind});
    putLE32(f, word12);
    append(f, payload);
    append(f, text("nwjk"));
    return f;
}

struct Built {
    Bytes stream;
    std::vector<Bytes> bodies;
};

Built n264Stream(const std::vector<AccessUnit>& units, Layout layout)
{
    Built b;
    for (size_t k = 0; k < units.size(); ++k) {
        Bytes body;
        const Bytes payload = n264Payload(units[k], layout, &body);
        append(b.stream, frame(0x40, payload, uint8_t(k), 25));
        b.bodies.push_back(body);
    }
    return b;
}

std::vector<ReaderTest::Frame> run(const Bytes& data, const std::vector<size_t>& cuts)
{
    return runPieces(new CLiyuanStream(), data, cuts, false);
}

} // namespace

TEST(LiyuanStream, LengthPrefixedLayoutsGiveTheUnitsInStartCodeForm)
{
    const std::vector<AccessUnit> units = h264AccessUnits(8);
    ASSERT_EQ(units.size(), 8u);
    for (Layout layout : {kA, kB, kC}) {
        SCOPED_TRACE(layout);
        const Built b = n264Stream(units, layout);
        const auto frames = run(b.stream, {});
        ASSERT_EQ(frames.size(), units.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            const auto& f = frames[k];
            EXPECT_EQ(f.body, b.bodies[k]) << k;
            EXPECT_EQ(f.info.frametype, 1);
            EXPECT_EQ(f.info.encodetype, 4);
            EXPECT_EQ(f.info.streamtype, 147);
            EXPECT_EQ(f.info.framesubtype, k % 6 == 0 ? 0 : 1) << k;
            EXPECT_EQ(f.info.width, 64);
            EXPECT_EQ(f.info.height, 48);
            EXPECT_EQ(f.info.rate, 25);
            EXPECT_EQ(f.info.frameseq, int(k) + 256) << k; // byte 9 starts at 0
            // The frame copy starts with the vendor frame itself.
            ASSERT_GE(f.bytes.size(), size_t(f.info.framedatalen));
            EXPECT_EQ(f.bytes[0], 'N');
        }
        // Every split point of the first frames gives the same frames.
        for (size_t cut = 1; cut < 600 && cut < b.stream.size(); cut += 1) {
            const auto split = run(b.stream, {cut});
            ASSERT_EQ(split.size(), frames.size()) << cut;
            for (size_t k = 0; k < split.size(); ++k)
                ASSERT_EQ(split[k].body, frames[k].body) << cut;
        }
        // Byte by byte.
        std::vector<size_t> cuts;
        for (size_t c = 1; c < b.stream.size(); ++c)
            cuts.push_back(c);
        EXPECT_EQ(run(b.stream, cuts).size(), frames.size());
    }
}

TEST(LiyuanStream, SplitStartCodeFramesAreGatheredUntilASlice)
{
    const std::vector<AccessUnit> units = h264AccessUnits(3);
    ASSERT_EQ(units.size(), 3u);
    Bytes stream;
    // Unit by unit: SPS, PPS and the slice of the first picture in three
    // frames, then the other pictures one frame each, one cut in two.
    for (const Nal& n : units[0].nals)
        append(stream, frame(0x62, annexB({n}), 25, 7));
    append(stream, frame(0x62, units[1].bytes, 25, 8));
    const Bytes& last = units[2].bytes;
    append(stream, frame(0x62, Bytes(last.begin(), last.begin() + 3), 25, 9));
    append(stream, frame(0x62, Bytes(last.begin() + 3, last.end()), 60, 10));
    const auto frames = run(stream, {});
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].body, annexB(units[0].nals));
    EXPECT_EQ(frames[0].info.framesubtype, 0);
    EXPECT_EQ(frames[0].info.frameseq, 7);
    EXPECT_EQ(frames[1].body, units[1].bytes);
    EXPECT_EQ(frames[2].body, last);
    EXPECT_EQ(frames[2].info.frameseq, 10);
    EXPECT_EQ(frames[2].info.rate, 25); // 60 is over 50
}

TEST(LiyuanStream, HeaderFieldsAndDamagedFrames)
{
    const std::vector<AccessUnit> units = h264AccessUnits(1);
    ASSERT_EQ(units.size(), 1u);
    Bytes body;
    const Bytes payload = n264Payload(units[0], kA, &body);
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<int> sequences;
        std::vector<int> rates;
    } cases[] = {
        {"rate in the sequence word, low sequence byte running over",
         [&] {
             Bytes s;
             for (uint8_t b9 : {254, 255, 0, 1})
                 append(s, frame(0x40, payload, b9, 25));
             return s;
         }(),
         {254, 255, 256, 257},
         {25, 25, 25, 25}},
        {"sequence word over 50", frame(0x40, payload, 30, 1000), {1000}, {30}},
        {"other codec, rate over 50", frame(0x51, Bytes(8, 0x42), 60, 5), {5}, {25}},
        {"unknown kind", frame(0x33, Bytes(8, 0x42), 25, 5), {}, {}},
        {"garbage between frames",
         [&] {
             Bytes s = text("xxnwjkyyNWJ");
             append(s, frame(0x52, Bytes(8, 1), 25, 1));
             append(s, Bytes(30, 0x5A));
             append(s, frame(0x52, Bytes(3, 1), 25, 2));
             return s;
         }(),
         {1, 2},
         {25, 25}},
        {"declared length past the tail: dropped, the next frame stays",
         [&] {
             Bytes bad = frame(0x52, Bytes(8, 1), 25, 1);
             bad[4] = 9;
             Bytes s = bad;
             append(s, frame(0x52, Bytes(8, 1), 25, 2));
             return s;
         }(),
         {2},
         {25}},
        {"a huge declared length does not read in front of the data",
         [&] {
             Bytes bad = frame(0x52, Bytes(8, 1), 25, 1);
             bad[4] = 0xF8;
             bad[5] = bad[6] = bad[7] = 0xFF;
             return bad;
         }(),
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frames = run(c.stream, {});
        ASSERT_EQ(frames.size(), c.sequences.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            EXPECT_EQ(frames[k].info.frameseq, c.sequences[k]);
            EXPECT_EQ(frames[k].info.rate, c.rates[k]);
        }
    }
}

TEST(LiyuanStream, LayoutBReadsPaddedLengths)
{
    Bytes p = {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0};
    putLE32(p, 5);
    append(p, {0x67, 1, 2, 3, 4, 0, 0, 0});
    putLE32(p, 6);
    append(p, {0x68, 5, 6, 7, 8, 9});
    append(p, Bytes(12, 0)); // room the layout search needs
    SPGrowBuffer out;
    ASSERT_TRUE(CLiyuanStream::ParseN264_New(p.data(), int(p.size()), out));
    const Bytes expected = {0, 0, 0, 1, 0x67, 1, 2, 3, 4, 0, 0, 0, 1, 0x68, 5, 6, 7, 8, 9};
    EXPECT_EQ(Bytes(out.data(), out.data() + out.size()), expected);
}

TEST(LiyuanStream, GathererStaysInsideThePayload)
{
    const Bytes sps = {0, 0, 0, 1, 0x67, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    struct Case {
        const char* name;
        Bytes data;
        Bytes expected;
    } cases[] = {
        {"parameter set of 16 bytes, then a PPS by its length",
         [&] {
             Bytes d = {9, 9, 9, 9};
             append(d, sps);
             append(d, {8, 0, 0, 0, 0, 0, 0, 1, 0x68, 0xCE, 0x38, 0x80});
             return d;
         }(),
         [&] {
             Bytes e = sps;
             append(e, {0, 0, 0, 1, 0x68, 0xCE, 0x38, 0x80});
             return e;
         }()},
        {"a parameter set cut short is not copied", Bytes(sps.begin(), sps.begin() + 12), {}},
        {"a unit at the very start has no length", {0, 0, 0, 1, 0x68, 0xCE, 0x38, 0x80, 1, 2}, {}},
        {"a length of 0 ends the gathering",
         {0, 0, 0, 0, 0, 0, 0, 1, 0x68, 0xCE, 0x38, 0x80, 0, 0, 0, 1, 0x67, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {}},
        {"a length past the end ends the gathering", {0xFF, 0xFF, 0, 0, 0, 0, 0, 1, 0x68, 0xCE, 0x38, 0x80}, {}},
        {"a slice with the length three bytes in front",
         {0xAA, 5, 0, 0xBB, 0, 0, 0, 1, 0x65, 0x10, 0x20, 0x30},
         {0, 0, 0, 1, 0x65, 0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SPGrowBuffer out;
        ASSERT_EQ(gatherLiyuanNals(c.data.data(), int(c.data.size()), &out), 0);
        EXPECT_EQ(Bytes(out.data(), out.data() + out.size()), c.expected);
    }
    SPGrowBuffer out;
    EXPECT_EQ(gatherLiyuanNals(nullptr, 5, &out), -1);
    EXPECT_EQ(gatherLiyuanNals(sps.data(), 16, nullptr), -1);
}

TEST(LiyuanStream, DetectedThroughTheAnalyzer)
{
    const std::vector<AccessUnit> units = h264AccessUnits(4);
    ASSERT_EQ(units.size(), 4u);
    const Built b = n264Stream(units, kA);
    CStreamAnalyzer a;
    a.prepare(0);
    a.input(b.stream.data(), int(b.stream.size()));
    SP_FRAME_INFO info{};
    SP_FRAME_INFO_EX ex{};
    int n = 0;
    while (a.pop(&info, &ex) == 0) {
        EXPECT_EQ(info.streamtype, 147);
        ++n;
    }
    EXPECT_GE(n, 3);
}

} // namespace vl_test_LiyuanStreamTest
