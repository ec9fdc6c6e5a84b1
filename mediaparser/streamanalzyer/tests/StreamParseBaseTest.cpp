// The scan template of the stream readers, driven through a toy reader:
// frames found at every split of the input, bytes inside delivered frames
// never taken for headers, open-ended frames held until the next header,
// and damaged lengths that cannot stall or grow the window.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"

namespace vl_test_StreamParseBaseTest {

using namespace Zolva::StreamParser;

namespace {

// Toy format: "VLFR", a mode byte, a 3-byte little-endian body length, the
// body. Mode 0: length as given; mode 2: the frame runs to the next "VLFR";
// mode 5: a broken reader answer (length 0).
constexpr uint32_t kMagic = 0x564C4652;

class ToyReader : public CStreamParseBase {
public:
    explicit ToyReader(int maxPending = kMaxPendingFrame) { m_maxPendingFrame = maxPending; }
    int GetStreamType() override { return 99; }
    int beginCalls = 0, endCalls = 0;

protected:
    bool IsFrameHeader(uint32_t w) override { return w == kMagic; }
    bool IsHeaderWord(uint32_t w) override { return w == kMagic; }
    void BeginParse() override { ++beginCalls; }
    void EndParse() override { ++endCalls; }
    bool BuildFrame(CLogicData* L, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX*) override
    {
        uint8_t* h = L->getPointer(pos, 8);
        if (!h)
            return false;
        int mode = h[4];
        int len = h[5] | h[6] << 8 | h[7] << 16;
        if (mode == 2) {
            info->valid = 2;
            return true;
        }
        if (mode == 5) {
            info->valid = 1;
            info->framedatalen = 0;
            return true;
        }
        uint8_t* p = L->getPointer(pos, 8 + len);
        if (!p)
            return false;
        info->frameptr = p;
        info->bodyptr = p + 8;
        info->framebodylen = len;
        info->framedatalen = 8 + len;
        info->valid = 1;
        return true;
    }
    void CheckFrameEnd(CLogicData*, int, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override {}
};

struct Frame {
    std::string bytes;
    int headerLen;
    int64_t offset;
    int64_t bodyOffset;
    bool operator==(const Frame& o) const
    {
        return bytes == o.bytes && headerLen == o.headerLen && offset == o.offset && bodyOffset == o.bodyOffset;
    }
};

class Sink : public IFrameCallBack {
public:
    explicit Sink(CLogicData& L) : m_L(L) {}
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*) override
    {
        Frame f;
        f.bytes.assign(reinterpret_cast<const char*>(info->frameptr), size_t(info->framedatalen));
        f.headerLen = int(info->bodyptr - info->frameptr);
        m_L.getFrameOffsets(&f.bodyOffset, &f.offset);
        frames.push_back(f);
        return 0;
    }
    std::vector<Frame> frames;

private:
    CLogicData& m_L;
};

std::string frame(int mode, const std::string& body)
{
    std::string f = "VLFR";
    f += char(mode);
    size_t n = mode == 0 ? body.size() : 0;
    f += char(n & 0xFF);
    f += char((n >> 8) & 0xFF);
    f += char((n >> 16) & 0xFF);
    return f + body;
}

std::vector<Frame> feed(ToyReader& r, const std::string& stream, const std::vector<size_t>& cuts)
{
    CLogicData L;
    EXPECT_EQ(L.init(), 0);
    Sink sink(L);
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(stream.size());
    for (size_t to : ends) {
        std::string piece = stream.substr(from, to - from);
        EXPECT_EQ(L.setInput(reinterpret_cast<const uint8_t*>(piece.data()), int(piece.size())), 0);
        EXPECT_EQ(r.ParseData(&L, &sink), 0) << "piece ending at " << to;
        from = to;
    }
    return sink.frames;
}

// Garbage, a frame whose body holds the magic, a second fixed frame, two
// open-ended frames and a closing fixed frame.
std::string sampleStream()
{
    return "xyz" + frame(0, "body with VLFR inside VLF") + frame(0, "") + frame(2, "open one") +
           frame(2, "open two, longer") + frame(0, "tail");
}

} // namespace

TEST(StreamParseBase, EverySplitOfTheInputGivesTheSameFrames)
{
    const std::string s = sampleStream();
    ToyReader whole;
    std::vector<Frame> expected = feed(whole, s, {});
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(expected[0].offset, 3);
    EXPECT_EQ(expected[0].bodyOffset, 11);
    EXPECT_EQ(expected[0].headerLen, 8);
    EXPECT_EQ(expected[2].bytes, frame(2, "open one"));
    EXPECT_EQ(expected[2].headerLen, 0);
    EXPECT_EQ(expected[3].bytes, frame(2, "open two, longer"));
    EXPECT_EQ(expected[4].bytes, frame(0, "tail"));
    EXPECT_EQ(expected[4].offset, int64_t(s.size() - 12));

    for (size_t cut = 0; cut <= s.size(); ++cut) {
        ToyReader r;
        EXPECT_EQ(feed(r, s, {cut}), expected) << "cut at " << cut;
    }
    // One byte per call: pieces shorter than a header word are kept.
    std::vector<size_t> every;
    for (size_t i = 1; i < s.size(); ++i)
        every.push_back(i);
    ToyReader r;
    EXPECT_EQ(feed(r, s, every), expected);
    EXPECT_EQ(r.beginCalls, int(s.size()));
    EXPECT_EQ(r.endCalls, int(s.size()));
}

TEST(StreamParseBase, OpenFrameWaitsForTheNextHeader)
{
    ToyReader r;
    CLogicData L;
    L.init();
    Sink sink(L);
    std::string a = frame(2, "pending");
    L.setInput(reinterpret_cast<const uint8_t*>(a.data()), int(a.size()));
    EXPECT_EQ(r.ParseData(&L, &sink), 0);
    EXPECT_TRUE(sink.frames.empty());
    EXPECT_EQ(r.FlushData(&L, &sink), 0); // the base holds nothing back itself
    std::string b = "VLFR";
    L.setInput(reinterpret_cast<const uint8_t*>(b.data()), int(b.size()));
    EXPECT_EQ(L.size(), int(a.size() + b.size()));
    EXPECT_EQ(r.ParseData(&L, &sink), 0);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].bytes, a);

    EXPECT_EQ(r.ParseData(nullptr, &sink), 6);
    EXPECT_EQ(r.ParseData(&L, nullptr), 6);
    int64_t v = 7;
    EXPECT_TRUE(r.GetParam("anything", &v));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(r.SetOption("anything", 1));
    EXPECT_EQ(r.Init(), 0);
    EXPECT_EQ(r.SetEncryptKey(1, nullptr, 0), 0);
}

TEST(StreamParseBase, DamagedFramesNeitherStallNorGrowTheWindow)
{
    // A zero frame length from the reader: the scan goes on behind the header.
    {
        ToyReader r;
        std::string s = frame(5, "xx") + frame(0, "good");
        std::vector<Frame> got = feed(r, s, {});
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].bytes, frame(0, "good"));
    }
    // A frame whose end never comes is given up past the limit, and what
    // follows is still found.
    {
        ToyReader r(64);
        CLogicData L;
        L.init();
        Sink sink(L);
        std::string open = frame(2, "");
        std::string junk(200, 'j');
        for (const std::string& piece : {open, junk, junk, frame(0, "next") + "VLF"}) {
            L.setInput(reinterpret_cast<const uint8_t*>(piece.data()), int(piece.size()));
            EXPECT_EQ(r.ParseData(&L, &sink), 0);
            EXPECT_LE(L.size(), 64 + 260);
        }
        ASSERT_EQ(sink.frames.size(), 1u);
        EXPECT_EQ(sink.frames[0].bytes, frame(0, "next"));
    }
    // A fixed frame announcing 16 MB waits; the window holds what came.
    {
        ToyReader r;
        std::string big = "VLFR";
        big += char(0);
        big += char(0);
        big += char(0);
        big += char(0);
        big += std::string(1000, 'b');
        big[7] = 1; // 1 << 16 bytes
        std::vector<Frame> got = feed(r, big, {500});
        EXPECT_TRUE(got.empty());
    }
}

TEST(StreamParseBase, RandomStreamsInRandomPiecesMatchTheWholeParse)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 200; ++round) {
        std::string s;
        int parts = 1 + int(rng() % 8);
        for (int k = 0; k < parts; ++k) {
            switch (rng() % 4) {
            case 0: s += frame(0, std::string(rng() % 40, 'a')); break;
            case 1: s += frame(2, std::string(rng() % 40, 'b')); break;
            case 2: s += std::string(rng() % 10, 'V'); break;
            default: {
                std::string junk(rng() % 30, 0);
                for (auto& c : junk)
                    c = "VLFR\x00\x02"[rng() % 6];
                s += junk;
            }
            }
        }
        ToyReader whole;
        std::vector<Frame> expected = feed(whole, s, {});
        std::vector<size_t> cuts;
        for (size_t at = rng() % 7; at < s.size(); at += 1 + rng() % 9)
            cuts.push_back(at);
        ToyReader pieces;
        EXPECT_EQ(feed(pieces, s, cuts), expected) << "round " << round;
        for (const Frame& f : expected)
            EXPECT_EQ(f.bytes.compare(0, 4, "VLFR"), 0);
    }
}

} // namespace vl_test_StreamParseBaseTest
