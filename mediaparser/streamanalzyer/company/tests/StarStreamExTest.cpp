// The Star reader's second form: length-prefixed units behind FF heads
// become start-code frames, whole or cut anywhere, the last one at the end.
#include <gtest/gtest.h>

#include <climits>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/company/StarStreamEx.h"
#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"

namespace vl_test_StarStreamExTest {

using namespace Zolva::StreamParser;
using VendorFixtures::Bytes;
using VendorFixtures::Nal;

namespace {

void head(Bytes& out, int kind)
{
    VendorFixtures::putLE32(out, 0xFFFFFFFFu);
    VendorFixtures::putLE32(out, uint32_t(kind));
}

constexpr int32_t kOwnLength = INT32_MIN;

void unit(Bytes& out, const Bytes& nal, int32_t length = kOwnLength)
{
    VendorFixtures::putLE32(out, uint32_t(length == kOwnLength ? int32_t(nal.size()) + 4 : length));
    VendorFixtures::append(out, {0, 0, 0, 1});
    VendorFixtures::append(out, nal);
}

struct Stream {
    Bytes data;
    std::vector<Bytes> bodies;
};

// Every access unit behind a head, with a SEI unit that must be left out.
Stream starStream(const std::vector<VendorFixtures::AccessUnit>& units)
{
    Stream s;
    for (const auto& au : units) {
        head(s.data, au.nals.size() > 1 ? 1 : 3);
        Bytes body;
        for (const Nal& n : au.nals) {
            if (n.type() == 5)
                unit(s.data, {0x06, 0x05, 0x01, 0x80});
            unit(s.data, n.bytes);
            if (n.type() == 1 || n.type() == 5 || n.type() == 7 || n.type() == 8) {
                VendorFixtures::append(body, {0, 0, 0, 1});
                VendorFixtures::append(body, n.bytes);
            }
        }
        s.bodies.push_back(body);
    }
    return s;
}

} // namespace

TEST(StarStreamEx, FramesWholeAndCutAnywhere)
{
    const auto units = VendorFixtures::h264AccessUnits(12);
    ASSERT_EQ(units.size(), 12u);
    const Stream s = starStream(units);
    for (std::vector<size_t> cuts : {std::vector<size_t>{}, {1, 5, 9, 300}, {100, 101, 102, 103, 104, 105, 106}}) {
        SCOPED_TRACE(cuts.size());
        const auto frames = VendorFixtures::runPieces(new CStarStreamEx(), s.data, cuts, true);
        ASSERT_EQ(frames.size(), s.bodies.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            ASSERT_EQ(frames[k].bytes, s.bodies[k]) << k;
            ASSERT_EQ(frames[k].body, s.bodies[k]) << k;
            EXPECT_EQ(frames[k].info.streamtype, 152);
            EXPECT_EQ(frames[k].info.frametype, 1);
            EXPECT_EQ(frames[k].info.frameseq, int(k + 1));
            EXPECT_EQ(frames[k].info.width, 64);
        }
        EXPECT_EQ(frames[0].info.framesubtype, 0); // I frame
    }
    // Byte by byte: the same frames, and without the end of the data the
    // last one stays back.
    ReaderTest::Driver d(new CStarStreamEx());
    d.feedAll(s.data, 1);
    EXPECT_EQ(d.sink.frames.size(), s.bodies.size() - 1);
    d.flush();
    ASSERT_EQ(d.sink.frames.size(), s.bodies.size());
    EXPECT_EQ(d.sink.frames.back().body, s.bodies.back());

    std::unique_ptr<IStreamAnalzyer> made(CStreamAnalyzer::createStreamAnalyzer(152));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetStreamType(), 152);
}

TEST(StarStreamEx, UnitLengthsAndHeads)
{
    const auto units = VendorFixtures::h264AccessUnits(2);
    ASSERT_EQ(units.size(), 2u);
    const Bytes& p = units[1].nals.back().bytes; // a P slice
    ASSERT_EQ(units[1].nals.back().type(), 1);
    Bytes slice = {0, 0, 0, 1};
    VendorFixtures::append(slice, p);

    struct Case {
        const char* name;
        int32_t length; // of the slice unit
        bool delivered;
        size_t bodyLength;
    };
    const Case cases[] = {
        {"exact", int32_t(p.size()) + 4, true, p.size() + 4},
        {"too long: cut to the frame", 1 << 30, true, p.size() + 4},
        {"zero", 0, false, 0},
        {"negative", -8, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data;
        head(data, 1);
        unit(data, p, c.length);
        head(data, 3);
        unit(data, p);
        const auto frames = VendorFixtures::runPieces(new CStarStreamEx(), data, {}, false);
        ASSERT_EQ(frames.size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            EXPECT_EQ(frames[0].body.size(), c.bodyLength);
        }
    }

    // A word FF FF FF FF followed by kind 2 is no head and ends nothing; a
    // start code at the data's very beginning has no length to read.
    Bytes data;
    head(data, 1);
    unit(data, p);
    head(data, 2);
    head(data, 1);
    VendorFixtures::append(data, slice);
    const auto frames = VendorFixtures::runPieces(new CStarStreamEx(), data, {}, true);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].body, slice);

    // Data without a head keeps no more than a head could begin in.
    ReaderTest::Driver d(new CStarStreamEx());
    d.feedAll(Bytes(100000, 0xFF), 999);
    EXPECT_LE(d.carried(), 8);
    EXPECT_TRUE(d.sink.frames.empty());
}

} // namespace vl_test_StarStreamExTest
