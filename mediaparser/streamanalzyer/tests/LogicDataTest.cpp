// The logical data window: carrying, straddling ranges, offsets, growth, and
// pointers that must stay valid for the whole pass.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "mediaparser/streamanalzyer/LogicData.h"

namespace vl_test_LogicDataTest {

using namespace Zolva::StreamParser;

namespace {
const uint8_t* u(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}
} // namespace

TEST(LogicData, CarriesTheUnconsumedTailAndCountsOffsets)
{
    CLogicData L;
    ASSERT_EQ(L.init(), 0);
    std::string a = "AB", c = "CD";
    ASSERT_EQ(L.setInput(u(a), 2), 0);
    ASSERT_EQ(L.consume(1), 0);
    ASSERT_EQ(L.setInput(u(c), 2), 0);
    EXPECT_EQ(L.size(), 3);
    EXPECT_EQ(L.baseOffset(), 1);
    EXPECT_EQ(L.byteAt(0), 'B');
    EXPECT_EQ(L.byteAt(2), 'D');
    EXPECT_EQ(L.byteAt(3), 0);
    EXPECT_EQ(L.byteAt(-1), 0);
    uint16_t v = 0;
    EXPECT_TRUE(L.readBE16(0, &v));
    EXPECT_EQ(v, ('B' << 8) | 'C');
    EXPECT_FALSE(L.readBE16(2, &v));

    L.markFrame(30, 6);
    int64_t body = 0, frame = 0;
    L.getFrameOffsets(&body, &frame);
    EXPECT_EQ(body, 31);
    EXPECT_EQ(frame, 7);

    // Consuming everything is accepted: nothing is carried, the offset moves.
    EXPECT_EQ(L.consume(3), 0);
    std::string e = "E";
    ASSERT_EQ(L.setInput(u(e), 1), 0);
    EXPECT_EQ(L.size(), 1);
    EXPECT_EQ(L.baseOffset(), 4);
    EXPECT_EQ(L.consume(2), 6);
    EXPECT_EQ(L.consume(-1), 6);
    // consume(size - 1) carries exactly one byte.
    std::string fg = "FG";
    ASSERT_EQ(L.setInput(u(fg), 2), 0);
    ASSERT_EQ(L.consume(1), 0);
    ASSERT_EQ(L.setInput(u(fg), 0), 0);
    EXPECT_EQ(L.size(), 1);
    EXPECT_EQ(L.byteAt(0), 'G');

    L.clear();
    EXPECT_EQ(L.byteAt(0), 0);
    EXPECT_EQ(L.consume(0), 13);
    EXPECT_EQ(L.getPointer(0, 0), nullptr);
    EXPECT_EQ(L.setInput(nullptr, 3), 13);
    EXPECT_EQ(L.setInput(u(fg), -1), 6);
}

TEST(LogicData, StraddlingRangesAndPointersThatOutliveGrowth)
{
    CLogicData L;
    ASSERT_EQ(L.init(), 0);
    std::string first = "xyzABC";
    ASSERT_EQ(L.setInput(u(first), 6), 0);
    ASSERT_EQ(L.consume(3), 0);
    std::string piece = "DEFGH";
    ASSERT_EQ(L.setInput(u(piece), 5), 0);
    EXPECT_NE(L.getPointer(0, 0), nullptr);
    const uint8_t* p = L.getPointer(1, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 4), "BCDE");
    EXPECT_EQ(L.size(), 8);
    EXPECT_EQ(L.byteAt(4), 'E');
    EXPECT_EQ(L.byteAt(7), 'H');
    EXPECT_EQ(L.getPointer(5, 4), nullptr);
    EXPECT_EQ(L.getPointer(8, 0), nullptr);

    // Two growths of the carried part within one pass: every pointer handed
    // out before stays readable until the next input (ASan watches).
    std::string big(200000, 'q');
    big[0] = 'S';
    ASSERT_EQ(L.setInput(u(big), int(big.size())), 0);
    ASSERT_EQ(L.consume(0), 0);
    std::string more(300000, 'r');
    ASSERT_EQ(L.setInput(u(more), int(more.size())), 0);
    const uint8_t* a = L.getPointer(0, 200010);
    ASSERT_NE(a, nullptr);
    const uint8_t* b = L.getPointer(0, 300000);
    ASSERT_NE(b, nullptr);
    const uint8_t* c = L.getPointer(0, 450000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a[0], 'S');
    EXPECT_EQ(a[200009], 'r');
    EXPECT_EQ(b[299999], 'r');
    EXPECT_EQ(c[449999], 'r');
    EXPECT_EQ(L.size(), int(big.size() + more.size()));
    EXPECT_EQ(L.byteAt(500000 - 1), 'r');
}

// Pieces of every size with consume positions anywhere (in the carried
// bytes, at 0, in the piece, at the end) and ranges read across both parts
// before and after the consume: the window is always the stream's bytes from
// its base offset on.
TEST(LogicData, WindowFollowsTheStreamOverRandomPiecesAndConsumes)
{
    std::mt19937 rng(3);
    std::string stream;
    for (int i = 0; i < 200000; ++i)
        stream.push_back(char('a' + rng() % 26));
    CLogicData L;
    ASSERT_EQ(L.init(), 0);
    size_t fed = 0;
    while (fed < stream.size()) {
        const size_t n = std::min(stream.size() - fed, size_t(rng() % 3 == 0 ? rng() % 5000 : rng() % 4));
        const std::string piece = stream.substr(fed, n);
        ASSERT_EQ(L.setInput(u(piece), int(n)), 0);
        fed += n;
        const int64_t base = L.baseOffset();
        ASSERT_EQ(int64_t(L.size()), int64_t(fed) - base);
        auto check = [&](int pos, int len) {
            if (len <= 0 || pos < 0 || pos + len > L.size())
                return;
            const uint8_t* q = L.getPointer(pos, len);
            ASSERT_NE(q, nullptr);
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(q), size_t(len)), stream.substr(size_t(base + pos), size_t(len)));
        };
        const int size = L.size();
        if (size > 0)
            check(int(rng() % size), int(rng() % 64) + 1);
        // The contiguous runs from a position on spell the rest of the window.
        if (size > 0) {
            const int from = int(rng() % size);
            std::string walked;
            for (int pos = from; pos < size;) {
                int n = 0;
                const uint8_t* q = L.contiguousAt(pos, &n);
                ASSERT_NE(q, nullptr);
                ASSERT_GT(n, 0);
                walked.append(reinterpret_cast<const char*>(q), size_t(n));
                pos += n;
            }
            ASSERT_EQ(walked, stream.substr(size_t(base + from), size_t(size - from)));
        }
        int none = -1;
        EXPECT_EQ(L.contiguousAt(size, &none), nullptr);
        EXPECT_EQ(none, 0);
        // Mostly keep everything (a frame waiting for its end), sometimes
        // drop a part of the carried bytes or of the piece.
        const int pick = int(rng() % 8);
        const int pos = size == 0 ? 0 : pick < 5 ? 0 : pick < 7 ? int(rng() % (size + 1)) : size;
        ASSERT_EQ(L.consume(pos), 0);
        // A range read after the consume still sees this pass's window.
        if (size > 0)
            check(int(rng() % size), int(rng() % 64) + 1);
        if (L.size() > 1000000) {
            ASSERT_EQ(L.consume(L.size()), 0);
        }
    }
}

// Bytes kept at the front of the window over many small pieces stay where
// they are: each piece is copied once, not the whole window again with it.
TEST(LogicData, KeptBytesAreNotCopiedAgainWithEachPiece)
{
    CLogicData L;
    ASSERT_EQ(L.init(), 0);
    const std::string piece = "x";
    const uint8_t* front = nullptr;
    int moves = 0;
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(L.setInput(u(piece), 1), 0);
        if (i >= 2) {
            const uint8_t* now = L.getPointer(0, 1);
            moves += now != front;
            front = now;
        } else if (i == 1) {
            front = L.getPointer(0, 1);
        }
        ASSERT_EQ(L.consume(0), 0);
    }
    EXPECT_EQ(L.size(), 5000);
    EXPECT_EQ(moves, 0); // 5000 bytes fit the first block

    // An empty piece behind kept bytes, in a window whose buffers were
    // never reserved.
    CLogicData W;
    const std::string ab = "ab";
    ASSERT_EQ(W.setInput(u(ab), 2), 0);
    ASSERT_EQ(W.consume(0), 0);
    ASSERT_EQ(W.setInput(u(ab), 0), 0);
    ASSERT_EQ(W.consume(0), 0);
    ASSERT_EQ(W.setInput(u(ab), 1), 0);
    EXPECT_EQ(W.size(), 3);
    EXPECT_EQ(W.byteAt(2), 'a');
}

TEST(LogicData, GrowthPolicy)
{
    SPGrowBuffer b;
    ASSERT_EQ(b.grow(false), 0);
    EXPECT_EQ(b.capacity(), 16384u);
    ASSERT_EQ(b.reserve(256000), 0);
    ASSERT_EQ(b.grow(false), 0);
    EXPECT_EQ(b.capacity(), 512000u);
    // Past 256,000 bytes too the capacity doubles: a frame that arrives a
    // piece at a time is copied a logarithmic number of times, not once per
    // fixed step.
    ASSERT_EQ(b.grow(true), 0);
    EXPECT_EQ(b.capacity(), 1024000u);
    EXPECT_EQ(SPGrowBuffer::nextCapacity(0), 16384u);
    EXPECT_EQ(SPGrowBuffer::nextCapacity(16u << 20), 32u << 20);
    // The last step stops at the largest window there is, and it is the last.
    EXPECT_EQ(SPGrowBuffer::nextCapacity(0x60000000u), 0x7FFFFFFFu);
    EXPECT_EQ(SPGrowBuffer::nextCapacity(0x7FFFFFFFu), 0u);

    // What the readers are told is the capacity of the fixed steps, 65,536
    // bytes at a time past 256,000, whatever the blocks are: the older
    // private streams judge frame lengths against it.
    SPGrowBuffer pieces;
    ASSERT_EQ(pieces.reserve(16384), 0);
    const std::string piece(1400, 'x');
    for (int k = 0; k < 430; ++k)
        ASSERT_EQ(pieces.append(u(piece), 1400, false), 0);
    EXPECT_EQ(pieces.size(), 602000);
    EXPECT_EQ(pieces.capacity(), 1048576u);
    EXPECT_EQ(pieces.reportedCapacity(), 655360u);
    pieces.reset();
    EXPECT_EQ(pieces.reportedCapacity(), 655360u);
    EXPECT_EQ(SPGrowBuffer::nextReportedCapacity(256000), 512000u);
    EXPECT_EQ(SPGrowBuffer::nextReportedCapacity(512000), 577536u);
    std::string s = "abc";
    EXPECT_EQ(b.append(nullptr, 3, false), 6);
    EXPECT_EQ(b.append(u(s), 0, false), 0);
    ASSERT_EQ(b.append(u(s), 3, false), 0);
    EXPECT_EQ(b.size(), 3);
    EXPECT_EQ(b.byteAt(2), 'c');
    b.reset();
    EXPECT_EQ(b.size(), 0);
    EXPECT_EQ(b.capacity(), 1024000u);

    SPGrowBuffer small;
    ASSERT_EQ(small.reserve(4), 0);
    EXPECT_EQ(small.write(u(s), 3), 0);
    EXPECT_EQ(small.write(u(s), 3), 12);

    OwnedBufferList list;
    EXPECT_EQ(list.pushCopy(nullptr, 3), nullptr);
    EXPECT_EQ(list.pushCopy(u(s), 0), nullptr);
    uint8_t* copy = list.pushCopy(u(s), 3);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, "abc", 3), 0);
    EXPECT_EQ(list.count(), 1u);
    list.clear();
    EXPECT_EQ(list.count(), 0u);

    SPDataBuffer d;
    EXPECT_EQ(d.assign(u(s), 3), 0);
    EXPECT_EQ(d.length(), 3);
    EXPECT_EQ(d.assign(u(s), 4), 6);
}

} // namespace vl_test_LogicDataTest
