// The raw SVAC reader over streams built from the unit layouts: pictures of
// frame-coded slices and of field pairs, lone and repeated fields, sequence
// headers between pictures, junk in front, every piece size, the last
// picture at the end of the data, and a window that stays bounded. Pictures
// that cannot end within the pending-frame cap are given up with the rest of
// them, the same for every piece size; the picture assembly also serves a
// reader that holds the stream in a buffer of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "mediaparser/esparse/Rbsp.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/rawstream/RawSvacStream.h"
#include "mediaparser/streamanalzyer/rawstream/SvacPictureScan.h"
#include "mediaparser/streamanalzyer/tests/ComponentFeed.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/tests/BitWriter.h"
#include "mediaparser/tests/SvacWriter.h"
#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/TestSupport.h"

namespace vl_test_RawSvacStreamTest {

using namespace Zolva::StreamParser;
using ReaderTest::Driver;
using namespace SvacTest;
using Bytes = std::vector<uint8_t>;

namespace {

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

namespace {

class CappedSvac : public CRawSvacStream {
public:
    explicit CappedSvac(int cap) { m_maxPendingFrame = cap; }
};

// Whole, then 1, 97, 1,400 and 65,536 bytes at a time.
const size_t kCapPieces[] = {0, 1, 97, 1400, 65536};

// The frames of `data` fed in pieces of `piece` bytes (0: whole) and
// flushed; `mostCarried`: the most the window kept between two pieces.
std::vector<ReaderTest::Frame> readCapped(const Bytes& data, size_t piece, int cap, int* mostCarried = nullptr)
{
    Driver d(new CappedSvac(cap));
    const size_t step = piece == 0 ? std::max<size_t>(data.size(), 1) : piece;
    int most = 0;
    for (size_t at = 0; at < data.size(); at += step) {
        d.feed(data.data() + at, std::min(step, data.size() - at));
        most = std::max(most, d.carried());
    }
    d.flush();
    EXPECT_EQ(d.carried(), 0);
    if (mostCarried)
        *mostCarried = most;
    return d.sink.frames;
}

void expectSameFrames(const std::vector<ReaderTest::Frame>& got, const std::vector<ReaderTest::Frame>& want,
                      bool sameNumbers = true)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const SP_FRAME_INFO& g = got[k].info;
        const SP_FRAME_INFO& w = want[k].info;
        EXPECT_EQ(got[k].bytes, want[k].bytes);
        EXPECT_EQ(g.framedatalen, w.framedatalen);
        EXPECT_EQ(g.framesubtype, w.framesubtype);
        EXPECT_EQ(g.valid, w.valid);
        EXPECT_EQ(g.width, w.width);
        EXPECT_EQ(g.height, w.height);
        EXPECT_EQ(g.rate, w.rate);
        if (sameNumbers) {
            EXPECT_EQ(g.frameseq, w.frameseq);
        }
    }
}

constexpr int kSmallCap = 32768;

// Pictures in front of the one given up: a frame picture and a field pair
// of several slices each, another unit, a picture of two slices.
void pictures(SvacWriter& s)
{
    s.sequence(720, 576, false, 1, 25);
    s.slice(2);
    s.slice(2, kFrame, 30, 1000);
    s.slice(2, kFrame, 60, 5000);
    s.slice(0, kTop);
    s.slice(0, kTop, 20, 3000);
    s.slice(0, kBottom);
    s.slice(0, kBottom, 20, 3000);
    s.other(6);
    s.slice(1, kFrame, 0, 600);
    s.slice(1, kFrame, 50, 400);
}

// Pictures behind it, beginning with a top field.
void morePictures(SvacWriter& s)
{
    s.slice(0, kTop, 0, 400);
    s.slice(0, kBottom, 0, 400);
    s.other(6);
    s.slice(2, kFrame, 0, 2000);
    s.slice(2, kFrame, 30, 2000);
    s.slice(0);
    s.slice(0, kFrame, 10, 300);
}

struct OverCap {
    const char* name;
    std::function<void(SvacWriter&)> add;
};

const OverCap kOverCap[] = {
    {"a frame picture of a first slice and 20 slices of 5,000 bytes",
     [](SvacWriter& s) {
         s.slice(0, kFrame, 0, 300);
         for (uint32_t k = 1; k <= 20; ++k)
             s.slice(0, kFrame, 40 * k, 5000);
     }},
    {"a top field given up before its bottom field joins it",
     [](SvacWriter& s) {
         s.slice(0, kTop);
         for (uint32_t k = 1; k <= 8; ++k)
             s.slice(0, kTop, 30 * k, 5000);
         s.slice(0, kBottom);
         for (uint32_t k = 1; k <= 3; ++k)
             s.slice(0, kBottom, 30 * k, 5000);
     }},
    {"a field pair given up in its bottom field",
     [](SvacWriter& s) {
         s.slice(0, kTop);
         for (uint32_t k = 1; k <= 3; ++k)
             s.slice(0, kTop, 30 * k, 5000);
         s.slice(0, kBottom);
         for (uint32_t k = 1; k <= 6; ++k)
             s.slice(0, kBottom, 30 * k, 5000);
     }},
    {"a top field without its partner",
     [](SvacWriter& s) {
         s.slice(1, kTop);
         for (uint32_t k = 1; k <= 8; ++k)
             s.slice(1, kTop, 30 * k, 5000);
     }},
    {"a first slice that does not end", [](SvacWriter& s) { s.slice(0, kFrame, 0, 100000); }},
    {"a unit other than a slice that does not end", [](SvacWriter& s) { s.other(6, 100000); }},
    {"a sequence header in front of a picture that runs on",
     [](SvacWriter& s) {
         s.sequence(720, 576, false, 1, 25);
         s.slice(2);
         for (uint32_t k = 1; k <= 20; ++k)
             s.slice(2, kFrame, 40 * k, 5000);
     }},
};

} // namespace

TEST(RawSvacStream, PictureOverTheCapGoesWithItsRestForEveryPieceSize)
{
    for (const OverCap& c : kOverCap) {
        SCOPED_TRACE(c.name);
        SvacWriter s;
        pictures(s);
        const size_t from = s.out.size();
        c.add(s);
        const size_t to = s.out.size();
        ASSERT_GT(to - from, size_t(kSmallCap) + 1000);
        morePictures(s);
        Bytes without(s.out.begin(), s.out.begin() + long(from));
        without.insert(without.end(), s.out.begin() + long(to), s.out.end());
        const std::vector<ReaderTest::Frame> want = readCapped(without, 0, kSmallCap);
        ASSERT_EQ(want.size(), 6u);
        for (const auto& f : want)
            ASSERT_LT(f.info.framedatalen, kSmallCap);

        // The stream ends inside the given-up picture: nothing of it goes
        // out, the pictures in front of it do.
        const Bytes cutOff(s.out.begin(), s.out.begin() + long(from) + kSmallCap + 1000);
        const std::vector<ReaderTest::Frame> front =
            readCapped(Bytes(s.out.begin(), s.out.begin() + long(from)), 0, kSmallCap);

        for (size_t piece : kCapPieces) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            int mostCarried = 0;
            const std::vector<ReaderTest::Frame> got = readCapped(s.out, piece, kSmallCap, &mostCarried);
            expectSameFrames(got, want);
            for (const auto& f : got)
                EXPECT_LE(f.info.framedatalen, kSmallCap);
            // The window holds no more than the cap and the head of a unit
            // still to be judged.
            EXPECT_LE(mostCarried, kSmallCap + kRbspWorkBytes + 8);
            expectSameFrames(readCapped(cutOff, piece, kSmallCap), front);
        }
    }
}

// A picture exactly as long as the cap goes out also when the unit behind
// it is judged only many bytes later; one byte longer, it is given up. A
// further slice behind it makes it longer than the cap whatever its length.
TEST(RawSvacStream, PictureUpToTheCapEndsAtTheNextFirstSlice)
{
    constexpr int kCap = 4096;
    for (bool shortCodes : {false, true}) {
        for (int length : {kCap - 1, kCap, kCap + 1}) {
            for (bool nextPicture : {true, false}) {
                SCOPED_TRACE(std::string(shortCodes ? "three" : "four") + "-byte start codes, picture of " +
                             std::to_string(length) + (nextPicture ? ", next picture" : ", further slice"));
                SvacWriter s;
                s.shortCodes = shortCodes;
                s.sequence(352, 288, true);
                s.slice(2, kFrame, 0, 500);
                const size_t a = s.slice(0, kFrame, 0, 300);
                s.slice(0, kFrame, 20, 0);
                s.pad(size_t(length) - (s.out.size() - a));
                // Its head comes in well after the cap is reached.
                const size_t b = nextPicture ? s.slice(1, kFrame, 0, 2000) : s.slice(0, kFrame, 40, 2000);
                s.slice(1, kFrame, 30, 500);
                const size_t c = s.slice(2, kFrame, 0, 500);
                std::vector<std::pair<size_t, size_t>> want = {{0, a}};
                if (nextPicture && length <= kCap)
                    want.push_back({a, b});
                if (nextPicture)
                    want.push_back({b, c});
                want.push_back({c, s.out.size()});
                for (size_t piece : {size_t(0), size_t(1), size_t(97)}) {
                    SCOPED_TRACE("pieces of " + std::to_string(piece));
                    const std::vector<ReaderTest::Frame> got = readCapped(s.out, piece, kCap);
                    ASSERT_EQ(got.size(), want.size());
                    for (size_t k = 0; k < got.size(); ++k) {
                        EXPECT_EQ(got[k].bytes, Bytes(s.out.begin() + long(want[k].first),
                                                      s.out.begin() + long(want[k].second)))
                            << k;
                        EXPECT_EQ(got[k].info.frameseq, int(k + 1));
                    }
                }
            }
        }
    }
}

TEST(RawSvacStream, ResetWhileAPictureIsGivenUpStartsOver)
{
    SvacWriter s;
    pictures(s);
    kOverCap[0].add(s);
    const Bytes first = s.out;
    SvacWriter t;
    pictures(t);
    morePictures(t);
    const std::vector<ReaderTest::Frame> fresh = readCapped(t.out, 0, kSmallCap);
    for (size_t piece : {size_t(1), size_t(1400)}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        Driver d(new CappedSvac(kSmallCap));
        // Stops in the middle of the picture being given up.
        d.feedAll(first, piece);
        const size_t before = d.sink.frames.size();
        d.window().clear();
        d.feedAll(t.out, piece);
        d.flush();
        const std::vector<ReaderTest::Frame> after(d.sink.frames.begin() + long(before), d.sink.frames.end());
        // Frame numbers go on over a reset; all else is a new stream's.
        expectSameFrames(after, fresh, false);
    }
}

namespace {

// Holds the stream the way a program stream's frame cutter does: payloads
// appended to a buffer of its own, the bytes the scan no longer needs
// dropped from its front after each payload.
class GrowingBuffer : public CSvacPictureScan::Host {
public:
    const uint8_t* run(int64_t pos, int* length) override
    {
        EXPECT_GE(pos, m_first);
        EXPECT_LT(pos, m_first + int64_t(m_bytes.size()));
        *length = int(m_first + int64_t(m_bytes.size()) - pos);
        return m_bytes.data() + (pos - m_first);
    }
    const uint8_t* span(int64_t pos, int length) override
    {
        EXPECT_GE(pos, m_first);
        EXPECT_LE(pos + length, m_first + int64_t(m_bytes.size()));
        return m_bytes.data() + (pos - m_first);
    }
    void picture(const SvacPicture& p) override
    {
        EXPECT_GE(p.start, m_first);
        EXPECT_LE(p.end, m_first + int64_t(m_bytes.size()));
        ReaderTest::Frame f;
        f.bytes.assign(m_bytes.begin() + long(p.start - m_first), m_bytes.begin() + long(p.end - m_first));
        f.info.framedatalen = int(p.end - p.start);
        f.info.framesubtype = p.subType;
        f.info.valid = p.valid;
        f.info.width = p.width;
        f.info.height = p.height;
        f.info.rate = p.rate;
        f.info.frameseq = int(frames.size() + 1);
        frames.push_back(std::move(f));
    }

    void input(CSvacPictureScan& scan, const uint8_t* d, size_t n)
    {
        m_bytes.insert(m_bytes.end(), d, d + n);
        scan.scan(*this, end());
        const int64_t keep = scan.neededFrom();
        EXPECT_GE(keep, m_first);
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + long(keep - m_first));
        m_first = keep;
        most = std::max(most, m_bytes.size());
    }
    int64_t end() const { return m_first + int64_t(m_bytes.size()); }

    std::vector<ReaderTest::Frame> frames;
    size_t most = 0;

private:
    Bytes m_bytes;
    int64_t m_first = 0;
};

} // namespace

// Another holder of the stream drives the same picture assembly and gets
// the raw reader's pictures, asked only for bytes it still holds.
TEST(RawSvacStream, PictureScanServesAReaderWithItsOwnBuffer)
{
    for (const OverCap& c : kOverCap) {
        SCOPED_TRACE(c.name);
        SvacWriter s;
        pictures(s);
        c.add(s);
        morePictures(s);
        const std::vector<ReaderTest::Frame> want = readCapped(s.out, 0, kSmallCap);
        for (size_t piece : {size_t(1), size_t(184), size_t(2011)}) {
            SCOPED_TRACE("payloads of " + std::to_string(piece));
            CSvacPictureScan scan;
            scan.setMaxFrame(kSmallCap);
            GrowingBuffer buffer;
            for (size_t at = 0; at < s.out.size(); at += piece)
                buffer.input(scan, s.out.data() + at, std::min(piece, s.out.size() - at));
            scan.finish(buffer, buffer.end());
            expectSameFrames(buffer.frames, want);
            EXPECT_LE(buffer.most, size_t(kSmallCap) + kRbspWorkBytes + 8 + piece);
        }
    }
}

} // namespace vl_test_RawSvacStreamTest
