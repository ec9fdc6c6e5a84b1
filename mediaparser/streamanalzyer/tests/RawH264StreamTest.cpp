// The raw H.264 reader on hand-built streams: where a frame starts and ends
// (leading junk, parameter sets, several slices, fields, unpaired fields,
// NAL types that cut nothing), the frame record's values, and the end of
// input.
#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/rawstream/RawH264Stream.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/tests/BitWriter.h"

namespace vl_test_RawH264StreamTest {

using namespace Zolva::StreamParser;
using ReaderTest::Driver;

namespace {

struct Sps {
    int widthMbs = 20;
    int heightMapUnits = 15;
    int frameMbsOnly = 1;
    bool vui = false;
    uint32_t unitsInTick = 1;
    uint32_t timeScale = 60;
};

std::vector<uint8_t> spsPayload(const Sps& s)
{
    BitWriter w;
    w.bits(77, 8);
    w.bits(0, 8);
    w.bits(30, 8);
    w.ue(0);
    w.ue(0); // log2_max_frame_num_minus4
    w.ue(0); // pic_order_cnt_type
    w.ue(2);
    w.ue(1);
    w.bit(0);
    w.ue(uint32_t(s.widthMbs - 1));
    w.ue(uint32_t(s.heightMapUnits - 1));
    w.bit(s.frameMbsOnly);
    if (!s.frameMbsOnly)
        w.bit(0);
    w.bit(1);
    w.bit(0);
    w.bit(s.vui);
    if (s.vui) {
        w.bits(0, 4);
        w.bit(1);
        w.bits(s.unitsInTick, 32);
        w.bits(s.timeScale, 32);
        w.bit(1);
        w.bits(0, 4);
    }
    w.trailing();
    return w.bytes();
}

// field: -1 none (progressive SPS), 0 frame picture, 1 top, 2 bottom.
std::vector<uint8_t> slicePayload(uint32_t firstMb, uint32_t sliceType, uint32_t frameNum, int field = -1)
{
    BitWriter w;
    w.ue(firstMb);
    w.ue(sliceType);
    w.ue(0);
    w.bits(frameNum, 4);
    if (field == 0)
        w.bit(0);
    if (field > 0) {
        w.bit(1);
        w.bit(field == 2);
    }
    w.bits(0x5A5A5A, 24);
    w.trailing();
    return w.bytes();
}

// One stream built unit by unit; remembers where each unit starts.
struct Stream {
    std::vector<uint8_t> bytes;
    std::vector<size_t> starts;

    Stream& nal(uint8_t header, const std::vector<uint8_t>& payload, bool shortCode = false)
    {
        starts.push_back(bytes.size());
        if (!shortCode)
            bytes.push_back(0);
        bytes.insert(bytes.end(), {0, 0, 1, header});
        std::vector<uint8_t> esc = BitWriter::escape(payload);
        bytes.insert(bytes.end(), esc.begin(), esc.end());
        return *this;
    }
    Stream& sps(const Sps& s = {}) { return nal(0x67, spsPayload(s)); }
    Stream& pps() { return nal(0x68, {0xCE, 0x3C, 0x80}); }
    Stream& sei() { return nal(0x06, {0x05, 0x01, 0xAA, 0x80}); }
    Stream& aud() { return nal(0x09, {0xF0}); }
    Stream& idr(uint32_t first = 0, uint32_t type = 7, int field = -1, uint32_t fn = 0)
    {
        return nal(0x65, slicePayload(first, type, fn, field));
    }
    Stream& slice(uint32_t type, uint32_t fn, uint32_t first = 0, int field = -1, bool shortCode = false)
    {
        return nal(0x41, slicePayload(first, type, fn, field), shortCode);
    }
    std::vector<uint8_t> range(size_t from, size_t to) const
    {
        return std::vector<uint8_t>(bytes.begin() + long(starts[from]),
                                    to < starts.size() ? bytes.begin() + long(starts[to]) : bytes.end());
    }
};

std::unique_ptr<Driver> parseAll(const Stream& s, size_t piece = 0, bool flush = true)
{
    auto d = std::make_unique<Driver>(new CRawH264Stream());
    d->feedAll(s.bytes, piece ? piece : s.bytes.size());
    if (flush)
        d->flush();
    return d;
}

} // namespace

TEST(RawH264Stream, AccessUnitsFromTheFirstSpsOnWithTheirValues)
{
    Stream s;
    s.pps().sei().slice(5, 1);                         // units 0-2: before any SPS
    s.sps({20, 15, 1, true, 1, 60}).pps().sei().idr(); // 3-6: frame 1
    s.slice(5, 1);                                     // 7: frame 2, P
    s.slice(6, 2);                                     // 8: frame 3, B
    s.sps().pps().idr();                               // 9-11: frame 4, SPS without timing
    s.slice(0, 1);                                     // 12: frame 5, P
    for (size_t piece : {size_t(0), size_t(1), size_t(5), size_t(13)}) {
        SCOPED_TRACE(piece);
        auto d = parseAll(s, piece);
        const auto& f = d->sink.frames;
        ASSERT_EQ(f.size(), 5u);
        EXPECT_EQ(f[0].bytes, s.range(3, 7));
        EXPECT_EQ(f[1].bytes, s.range(7, 8));
        EXPECT_EQ(f[2].bytes, s.range(8, 9));
        EXPECT_EQ(f[3].bytes, s.range(9, 12));
        EXPECT_EQ(f[4].bytes, s.range(12, 13));
        const int sub[] = {0, 1, 2, 0, 1};
        const int rate[] = {30, 30, 30, 25, 25};
        for (int k = 0; k < 5; ++k) {
            const SP_FRAME_INFO& i = f[size_t(k)].info;
            EXPECT_EQ(i.frameseq, k + 1);
            EXPECT_EQ(i.framesubtype, sub[k]);
            EXPECT_EQ(i.width, 320);
            EXPECT_EQ(i.height, 240);
            EXPECT_EQ(i.rate, rate[k]);
            EXPECT_EQ(i.frametype, 1);
            EXPECT_EQ(i.encodetype, 4);
            EXPECT_EQ(i.streamtype, 22);
            EXPECT_EQ(i.deinterlace, 2);
            EXPECT_EQ(i.valid, 0);
            EXPECT_EQ(i.bodyptr, i.frameptr);
            EXPECT_EQ(i.timestamp, 0);
            EXPECT_FALSE(f[size_t(k)].hasEx);
        }
    }
}

TEST(RawH264Stream, SlicesOfOnePictureStayTogether)
{
    Stream s;
    s.sps().pps();
    s.idr(0, 7).idr(150, 7);                                         // 2 slices, I
    s.slice(5, 1, 0).slice(7, 1, 100, -1, true).slice(6, 1, 200, -1, true); // P, I, B: an I frame
    s.slice(5, 2, 0, -1, true).slice(6, 2, 150, -1, true);           // P, B: a B frame
    s.slice(5, 3);
    auto d = parseAll(s);
    const auto& f = d->sink.frames;
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].bytes, s.range(0, 4));
    EXPECT_EQ(f[1].bytes, s.range(4, 7));
    EXPECT_EQ(f[2].bytes, s.range(7, 9));
    EXPECT_EQ(f[0].info.framesubtype, 0);
    EXPECT_EQ(f[1].info.framesubtype, 0);
    EXPECT_EQ(f[2].info.framesubtype, 2);
    EXPECT_EQ(f[3].info.framesubtype, 1);
}

TEST(RawH264Stream, FieldsPairAndAnUnpairedFieldStandsAlone)
{
    Sps interlaced;
    interlaced.frameMbsOnly = 0;
    Stream s;
    s.sps(interlaced).pps();
    s.idr(0, 7, 1, 0).idr(0, 7, 2, 0);       // 2-3: fields of frame 0
    s.slice(5, 1, 0, 1);                     // 4: top field of frame 1, never paired
    s.slice(5, 2, 0, 0);                     // 5: frame picture
    s.slice(5, 3, 0, 0);                     // 6: frame picture
    s.slice(5, 4, 0, 1).slice(5, 4, 0, 2);   // 7-8: fields
    auto d = parseAll(s);
    const auto& f = d->sink.frames;
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0].bytes, s.range(0, 4));
    EXPECT_EQ(f[1].bytes, s.range(4, 5));
    EXPECT_EQ(f[1].info.valid, 11);
    EXPECT_EQ(f[2].bytes, s.range(5, 6));
    EXPECT_EQ(f[3].bytes, s.range(6, 7));
    EXPECT_EQ(f[4].bytes, s.range(7, 9));
    for (size_t k : {size_t(0), size_t(2), size_t(3), size_t(4)})
        EXPECT_EQ(f[k].info.valid, 0) << k;
    EXPECT_EQ(f[0].info.height, 480); // two fields of 15 map units each
}

TEST(RawH264Stream, TypesThatCutNothingStayInTheirUnit)
{
    Stream s;
    s.sps().pps().idr();
    s.nal(0x0E, {0x11, 0x22}).nal(0x14, {0x33}).nal(0x1F, {0x44}).nal(0x00, {0x55}); // 3-6
    s.slice(5, 1);                                                                    // 7
    s.nal(0x0C, {0xFF, 0xFF}).slice(5, 2);                                            // filler, 9
    auto d = parseAll(s);
    const auto& f = d->sink.frames;
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].bytes, s.range(0, 7));
    EXPECT_EQ(f[1].bytes, s.range(7, 9)); // a filler unit cuts nothing after a slice either
    EXPECT_EQ(f[2].bytes, s.range(9, 10));
}

TEST(RawH264Stream, StartsAtAnIdrSliceWithoutSpsAndWaitsForSevenBytes)
{
    Stream s;
    s.sei().idr().slice(5, 1).aud().slice(5, 2);
    Driver d(new CRawH264Stream());
    // Six bytes are never scanned; the seventh lets the first start code in.
    d.feed(s.bytes.data(), 6);
    EXPECT_EQ(d.carried(), 6);
    d.feed(s.bytes.data() + 6, s.bytes.size() - 6);
    const auto& f = d.sink.frames;
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].bytes, s.range(1, 2));
    EXPECT_EQ(f[0].info.width, 0);
    EXPECT_EQ(f[0].info.rate, 0);
    EXPECT_EQ(f[1].bytes, s.range(2, 3));
}

TEST(RawH264Stream, FlushDeliversTheLastPictureOnce)
{
    Stream s;
    s.sps().pps().idr().slice(5, 1).slice(5, 2);
    auto d = parseAll(s, 0, false);
    EXPECT_EQ(d->sink.frames.size(), 2u);
    d->flush();
    ASSERT_EQ(d->sink.frames.size(), 3u);
    EXPECT_EQ(d->sink.frames[2].bytes, s.range(4, 5));
    d->flush();
    EXPECT_EQ(d->sink.frames.size(), 3u);
}

TEST(RawH264Stream, JunkWithoutStartKeepsTheWindowSmall)
{
    Driver d(new CRawH264Stream());
    std::vector<uint8_t> junk(100000, 0);
    for (size_t i = 0; i < junk.size(); i += 7)
        junk[i] = 1; // 00 00 01 with types that never start a frame
    for (int k = 0; k < 20; ++k)
        d.feed(junk.data(), junk.size());
    EXPECT_LT(d.carried(), 16);
    EXPECT_TRUE(d.sink.frames.empty());
    EXPECT_EQ(d.feed(nullptr, 0), kSPNoMemory);
}

TEST(RawH264Stream, AClearedWindowStartsTheScanOver)
{
    Stream s;
    s.sps().pps().idr().slice(5, 1).slice(5, 2);
    // What follows the reset: a unit before the first SPS, then pictures.
    Stream t;
    t.sei().sps().pps().idr().slice(5, 1).slice(5, 2);
    // Part of the stream (with and without a frame delivered), then the
    // analyzer's reset clears the window.
    for (size_t part : {size_t(20), s.bytes.size() / 2 + 3}) {
        SCOPED_TRACE(part);
        Driver d(new CRawH264Stream());
        d.feed(s.bytes.data(), part);
        const size_t before = d.sink.frames.size();
        d.window().clear();
        d.feed(t.bytes.data(), t.bytes.size());
        d.flush();
        const auto& f = d.sink.frames;
        ASSERT_EQ(f.size(), before + 3);
        EXPECT_EQ(f[before].bytes, t.range(1, 4));
        EXPECT_EQ(f[before].info.framesubtype, 0);
        EXPECT_EQ(f[before + 1].bytes, t.range(4, 5));
        EXPECT_EQ(f[before + 2].bytes, t.range(5, 6));
    }
}

} // namespace vl_test_RawH264StreamTest
