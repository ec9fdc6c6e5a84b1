// The raw SVAC reader over streams built from the unit layouts: pictures of
// frame-coded slices and of field pairs, lone and repeated fields, sequence
// headers between pictures, junk in front, every piece size, the last
// picture at the end of the data, and a window that stays bounded.
#include <gtest/gtest.h>

#include <algorithm>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/rawstream/RawSvacStream.h"
#include "mediaparser/streamanalzyer/tests/ComponentFeed.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/tests/BitWriter.h"
#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/TestSupport.h"

namespace vl_test_RawSvacStreamTest {

using namespace Zolva::StreamParser;
using ReaderTest::Driver;
using Bytes = std::vector<uint8_t>;

namespace {

enum Field { kFrame = 0, kTop = 1, kBottom = 2 };

// Writes SVAC units; remembers the frame-coding flag of the last sequence
// header, which decides whether slices carry field flags.
class SvacWriter {
public:
    // Returns the offset of the unit's start code.
    size_t sequence(int width, int height, bool progressive, uint32_t rateDivisor = 0, uint32_t rateDividend = 0)
    {
        BitWriter w;
        w.bits(0x20, 8);
        w.bits(0x40, 8);
        w.ue(0);
        w.bits(1, 2);
        w.ue(0);
        w.ue(0);
        w.ue(uint32_t(width / 16 - 1));
        w.ue(uint32_t(height / 16 - 1));
        w.bit(progressive);
        w.bits(0, 2);
        const bool timing = rateDivisor != 0;
        w.bit(timing);
        w.bit(timing);
        if (timing) {
            w.bits(rateDivisor, 32);
            w.bits(rateDividend, 32);
            w.bit(1);
        }
        w.trailing();
        m_progressive = progressive;
        return unit(7, w.bytes());
    }
    // sliceType 2 I, 0 P, 1 B; unit type 2 for IDR pictures, 1 otherwise.
    size_t slice(int sliceType, Field field = kFrame, uint32_t firstMb = 0, size_t body = 200)
    {
        const int type = sliceType == 2 ? 2 : 1;
        BitWriter w;
        w.ue(0);
        w.bits(m_frameNum++ & 0xFF, 8);
        if (type == 2)
            w.ue(0);
        if (!m_progressive) {
            w.bit(field != kFrame);
            if (field != kFrame)
                w.bit(field == kBottom);
        }
        w.ue(firstMb);
        w.ue(uint32_t(sliceType));
        w.trailing();
        Bytes payload = w.bytes();
        payload.resize(payload.size() + body, 0x5A);
        return unit(type, payload);
    }
    size_t other(int type)
    {
        return unit(type, Bytes(30, 0x33));
    }
    void junk(size_t n) { out.insert(out.end(), n, 0x77); }

    Bytes out;

private:
    size_t unit(int type, const Bytes& payload)
    {
        const size_t at = out.size();
        appendNal(out, {uint8_t(type << 2)}, payload);
        return at;
    }

    bool m_progressive = false;
    uint32_t m_frameNum = 0;
};

struct Expected {
    size_t offset;
    int subType;
    int valid;
};

void expectPictures(const SvacWriter& s, const std::vector<Expected>& want, size_t piece, int width, int height,
                    int rate)
{
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    Driver d(CStreamAnalyzer::createStreamAnalyzer(26));
    d.feedAll(s.out, piece);
    // The last picture waits for the end of the data.
    EXPECT_LT(d.sink.frames.size(), want.size());
    EXPECT_EQ(d.flush(), 0);
    const auto& frames = d.sink.frames;
    ASSERT_EQ(frames.size(), want.size());
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("picture " + std::to_string(k));
        const SP_FRAME_INFO& f = frames[k].info;
        const size_t end = k + 1 < want.size() ? want[k + 1].offset : s.out.size();
        EXPECT_EQ(f.frametype, 1);
        EXPECT_EQ(f.encodetype, 11);
        EXPECT_EQ(f.streamtype, 26);
        EXPECT_EQ(f.deinterlace, 2);
        EXPECT_EQ(f.frameseq, int(k + 1));
        EXPECT_EQ(f.framesubtype, want[k].subType);
        EXPECT_EQ(f.valid, want[k].valid);
        EXPECT_EQ(f.width, width);
        EXPECT_EQ(f.height, height);
        EXPECT_EQ(f.rate, rate);
        EXPECT_FALSE(frames[k].hasEx);
        EXPECT_EQ(frames[k].bytes, Bytes(s.out.begin() + long(want[k].offset), s.out.begin() + long(end)));
        EXPECT_EQ(frames[k].body, frames[k].bytes);
    }
    EXPECT_EQ(d.carried(), 0);
}

void expectAllPieces(const SvacWriter& s, const std::vector<Expected>& want, int width, int height, int rate)
{
    for (size_t piece : {size_t(1), size_t(5), size_t(97), s.out.size()})
        expectPictures(s, want, piece, width, height, rate);
}

} // namespace

TEST(RawSvacStream, FramePicturesWithTheirSlices)
{
    SvacWriter s;
    const size_t a = s.sequence(352, 288, true, 1, 30);
    s.slice(2);
    s.slice(2, kFrame, 40); // further slices of the same picture
    s.slice(2, kFrame, 80);
    const size_t b = s.slice(0);
    s.slice(0, kFrame, 60);
    const size_t c = s.slice(1);
    expectAllPieces(s, {{a, 0, 0}, {b, 1, 0}, {c, 2, 0}}, 352, 288, 30);

    Driver d(CStreamAnalyzer::createStreamAnalyzer(26));
    d.feedAll(s.out, s.out.size());
    d.flush();
    Zolva::TestSupport::CTempDir dir;
    FileTest::expectIndexedLikeParse(26, s.out, d.sink.frames, dir.path());
    FileTest::survivesDamage([] { return createFileAnalyzer(26); }, s.out, dir.path());
}

TEST(RawSvacStream, FieldPairsMakeOnePicture)
{
    SvacWriter s;
    const size_t a = s.sequence(720, 576, false);
    s.slice(2, kTop);
    s.slice(2, kTop, 30);
    s.slice(0, kBottom);
    const size_t b = s.slice(0, kTop);
    s.slice(0, kBottom);
    const size_t c = s.slice(0, kTop);
    s.slice(1, kBottom);
    // Without timing information the rate is 25.
    expectAllPieces(s, {{a, 0, 0}, {b, 1, 0}, {c, 1, 0}}, 720, 576, 25);
}

TEST(RawSvacStream, FieldsWithoutTheirPartnerAreMarked)
{
    SvacWriter s;
    const size_t a = s.sequence(720, 576, false);
    s.slice(2, kTop);
    const size_t b = s.slice(0, kTop);     // a second top field: the first goes out marked
    s.slice(0, kBottom);
    const size_t c = s.slice(0, kBottom);  // a bottom field alone
    const size_t d = s.slice(0, kTop);
    s.slice(0, kBottom);
    expectAllPieces(s, {{a, 0, 11}, {b, 1, 0}, {c, 1, 11}, {d, 1, 0}}, 720, 576, 25);
}

TEST(RawSvacStream, UnitsBetweenPicturesOpenTheNextOne)
{
    SvacWriter s;
    s.junk(40); // no picture holds the junk
    const size_t a = s.slice(2);
    const size_t b = s.sequence(176, 144, true, 2, 50);
    s.other(8);
    s.slice(2);
    const size_t c = s.other(9); // closes the picture in front of it
    s.slice(0);
    std::vector<Expected> want = {{a, 0, 0}, {b, 0, 0}, {c, 1, 0}};

    Driver d(CStreamAnalyzer::createStreamAnalyzer(26));
    d.feedAll(s.out, 13);
    d.flush();
    const auto& frames = d.sink.frames;
    ASSERT_EQ(frames.size(), want.size());
    // Nothing is known of the picture before the first sequence header.
    EXPECT_EQ(frames[0].info.width, 0);
    EXPECT_EQ(frames[0].info.rate, 0);
    EXPECT_EQ(frames[1].info.width, 176);
    EXPECT_EQ(frames[1].info.height, 144);
    EXPECT_EQ(frames[1].info.rate, 25);
    for (size_t k = 0; k < frames.size(); ++k) {
        const size_t end = k + 1 < want.size() ? want[k + 1].offset : s.out.size();
        EXPECT_EQ(frames[k].bytes.size(), end - want[k].offset) << k;
        EXPECT_EQ(frames[k].info.framesubtype, want[k].subType) << k;
    }

    // Through the component: all but the last picture, which only the end
    // of the data completes.
    const std::vector<ReaderTest::ParsedFrame> parsed = ReaderTest::parseWithComponent("SVAC", s.out, 64);
    ASSERT_EQ(parsed.size(), want.size() - 1);
    for (size_t k = 0; k < parsed.size(); ++k) {
        EXPECT_EQ(parsed[k].bytes, frames[k].bytes);
        EXPECT_EQ(parsed[k].map.at("encodetype"), 4);
        EXPECT_EQ(parsed[k].map.at("streamtype"), 25);
    }
}

TEST(RawSvacStream, PendingPictureAtTheWindowStartIsKept)
{
    // The stream begins with a start code and its first piece completes no
    // picture: the picture must survive into the next call.
    SvacWriter s;
    s.slice(2);
    s.slice(0);
    Driver d(CStreamAnalyzer::createStreamAnalyzer(26));
    EXPECT_EQ(d.feed(s.out.data(), 100), 0);
    EXPECT_TRUE(d.sink.frames.empty());
    EXPECT_GE(d.carried(), 96);
    d.feed(s.out.data() + 100, s.out.size() - 100);
    d.flush();
    ASSERT_EQ(d.sink.frames.size(), 2u);
    EXPECT_EQ(d.sink.frames[0].bytes.front(), 0);
    EXPECT_EQ(d.sink.frames[0].bytes.size() + d.sink.frames[1].bytes.size(), s.out.size());
}

TEST(RawSvacStream, WindowStaysBounded)
{
    class SmallCap : public CRawSvacStream {
    public:
        SmallCap() { m_maxPendingFrame = 4096; }
    };
    // Slices that never begin a picture, and bytes without any start code.
    SvacWriter s;
    s.slice(2);
    for (int k = 0; k < 200; ++k)
        s.slice(0, kFrame, 7);
    s.junk(50000);
    Driver d(new SmallCap);
    for (size_t off = 0; off < s.out.size(); off += 1000) {
        d.feed(s.out.data() + off, std::min<size_t>(1000, s.out.size() - off));
        ASSERT_LE(d.carried(), 4096 + 1000);
    }
    d.flush();
    EXPECT_EQ(d.carried(), 0);
}

TEST(RawSvacStream, AnalyzerResetStartsOver)
{
    SvacWriter s;
    const size_t a = s.sequence(352, 288, true);
    const size_t b = s.slice(2);
    s.slice(2, kFrame, 40);
    const size_t c = s.slice(0);
    s.slice(0);
    CStreamAnalyzer an;
    an.prepare(26);
    an.input(s.out.data(), int(b + 60));
    an.reset();
    // After the reset other bytes lie at the positions the reader had seen.
    Bytes again(333, 0x77);
    again.insert(again.end(), s.out.begin(), s.out.end());
    an.input(again.data(), int(again.size()));
    SP_FRAME_INFO f{};
    ASSERT_EQ(an.pop(&f, nullptr), 0);
    EXPECT_EQ(f.framesubtype, 0);
    EXPECT_EQ(f.width, 352);
    ASSERT_EQ(f.framedatalen, int(c - a));
    EXPECT_EQ(Bytes(f.frameptr, f.frameptr + f.framedatalen), Bytes(s.out.begin(), s.out.begin() + long(c)));
}

} // namespace vl_test_RawSvacStreamTest
