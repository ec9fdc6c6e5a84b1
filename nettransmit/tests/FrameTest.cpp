#include <gtest/gtest.h>
#include <sys/uio.h>

#include <cstring>

#include "infra/memory/MediaFrame.h"
#include "nettransmit/Frame.h"
#include "nettransmit/MediaPacketHeader.h"

namespace vl_test_FrameTest {

using namespace Zolva;
using namespace Zolva::NetTransmit;

namespace {

Memory::CPacket packetOf(int size, uint8_t fill = 0)
{
    Memory::CPacket p(static_cast<size_t>(size));
    p.resize(static_cast<size_t>(size));
    std::memset(p.getBuffer(), fill, static_cast<size_t>(size));
    return p;
}

// A frame of pieces of the given sizes; piece k is filled with byte k.
CFrame frameOf(std::initializer_list<int> sizes)
{
    CFrame frame;
    uint8_t k = 0;
    for (int size : sizes) {
        CFrame piece(packetOf(size, k++));
        frame.append(piece);
    }
    return frame;
}

TEST(FrameTest, PacketFrameAndEmptyFrames)
{
    CFrame f(packetOf(1000, 7));
    EXPECT_EQ(f.getLength(), 1000);
    EXPECT_EQ(f.pieceCount(), 1);
    EXPECT_TRUE(f.hasData());
    EXPECT_EQ(f.getData()[999], 7);
    EXPECT_EQ(f.getTimeStamp(), 0u);
    EXPECT_EQ(f.getValue2(), -1);

    CFrame empty{Memory::CPacket()};
    EXPECT_EQ(empty.getLength(), 0);
    EXPECT_EQ(empty.getData(), nullptr);
    EXPECT_FALSE(empty.hasData());
    int n = 5;
    EXPECT_FALSE(empty.clampPacketLength(n, true));
    EXPECT_EQ(n, 0);
}

TEST(FrameTest, SeekTable)
{
    struct Case {
        int seek;
        int answer;
        int position;
        int pieces;
        uint8_t next;  // first byte afterwards
    };
    // Pieces of 100, 50 and 30 bytes filled with 0, 1 and 2.
    const Case cases[] = {
        {0, 0, 0, 3, 0},        // reads the position
        {40, 40, 40, 3, 0},     // inside the first piece
        {60, 100, 100, 2, 1},   // exactly the rest of the first piece
        {70, 170, 170, 1, 2},   // across a piece
        {11, -1, 170, 1, 2},    // past the end: nothing changes
        {10, 180, 180, 0, 0},   // the end
        {-1, -1, 180, 0, 0},    // backwards is refused
    };
    CFrame f = frameOf({100, 50, 30});
    ASSERT_EQ(f.getLength(), 180);
    for (const Case& c : cases) {
        EXPECT_EQ(f.seek(c.seek), c.answer) << c.seek;
        EXPECT_EQ(f.seek(0), c.position);
        EXPECT_EQ(f.pieceCount(), c.pieces);
        EXPECT_EQ(f.remaining(), 180 - c.position);
        if (c.pieces > 0) {
            EXPECT_EQ(f.getData()[0], c.next);
        }
    }
    EXPECT_EQ(f.getData(), nullptr);
    EXPECT_FALSE(f.hasData());
}

TEST(FrameTest, GatherTable)
{
    struct Case {
        int pieces;
        int items;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{30, 30}, Case{31, 30}}) {
        CFrame f;
        for (int i = 0; i < c.pieces; ++i) {
            CFrame piece(packetOf(10 + i, static_cast<uint8_t>(i)));
            f.append(piece);
        }
        struct iovec items[CFrame::maxGatherItems];
        ASSERT_EQ(f.fillGather(items), c.items) << c.pieces;
        for (int i = 0; i < c.items; ++i) {
            EXPECT_EQ(items[i].iov_len, static_cast<size_t>(10 + i));
            EXPECT_EQ(static_cast<uint8_t*>(items[i].iov_base)[0], i);
        }
    }
    // After a partial seek the first item starts inside its piece.
    CFrame f = frameOf({100, 50});
    f.seek(30);
    struct iovec items[CFrame::maxGatherItems];
    ASSERT_EQ(f.fillGather(items), 2);
    EXPECT_EQ(items[0].iov_len, 70u);
    EXPECT_EQ(items[1].iov_len, 50u);
}

TEST(FrameTest, ClampPacketLength)
{
    struct Case {
        int first;
        int n;
        bool clip;
        int result;
    } cases[] = {
        {50000, 40000, true, 32768}, {1000, 40000, true, 1000}, {50000, 32767, true, 32767},
        {50000, 40000, false, 40000}, {50000, 60000, false, 50000},
    };
    for (const Case& c : cases) {
        CFrame f(packetOf(c.first));
        int n = c.n;
        EXPECT_TRUE(f.clampPacketLength(n, c.clip));
        EXPECT_EQ(n, c.result) << c.first << " " << c.n;
    }
}

TEST(FrameTest, AppendCopiesAttributesAndRefusesEmptyOrSelf)
{
    CFrame acc;
    CFrame a(packetOf(10));
    a.setLevel(3);
    a.setTimeStamp(77);
    Stream::CMediaFrame media(20);
    media.resize(20);
    CFrame b(media);
    b.setLevel(1);
    b.markRawData();
    acc.appendWithPacket(a);
    acc.appendWithPacket(b);
    EXPECT_EQ(acc.getLength(), 30);
    EXPECT_EQ(acc.getLevel(), 1);
    EXPECT_EQ(acc.getTimeStamp(), 0u);  // the last piece's
    EXPECT_TRUE(acc.isRawData());
    EXPECT_EQ(acc.getPacket().getExtSize(), 128u);  // the last piece's packet

    CFrame plain;
    plain.append(a);
    EXPECT_EQ(plain.getPacket().valid(), false);  // append keeps the packet member
    plain.append(plain);
    EXPECT_EQ(plain.getLength(), 10);
    CFrame none;
    plain.append(none);
    EXPECT_EQ(plain.getLength(), 10);

    // Copies share the bytes but not the position.
    CFrame copy(acc);
    copy.seek(15);
    EXPECT_EQ(acc.seek(0), 0);
    EXPECT_EQ(copy.getLevel(), 1);
    CFrame assigned;
    assigned = copy;
    EXPECT_EQ(assigned.seek(0), 15);
    assigned = assigned;
    EXPECT_EQ(assigned.getLength(), 30);
    acc.reset();
    EXPECT_EQ(acc.getLength(), 0);
    EXPECT_EQ(acc.getLevel(), 0);
    EXPECT_FALSE(acc.isRawData());
}

TEST(MediaPacketHeaderTest, Fields)
{
    CMediaPacketHeader h;
    h.setCommand(0xBC);
    h.setChannel(0x12);
    h.setLength(1000);
    const uint8_t* b = h.bytes();
    EXPECT_EQ(b[0], 0xBC);
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(b[4], 0xE8);
    EXPECT_EQ(b[5], 0x03);
    EXPECT_EQ(b[6], 0);
    EXPECT_EQ(b[7], 0);
    EXPECT_EQ(b[8], 0x12);
    struct {
        uint8_t stream;
        uint8_t byte24;
    } streams[] = {{0, 0}, {1, 5}, {2, 6}, {255, 3}};
    for (auto& s : streams) {
        h.setStreamType(s.stream);
        EXPECT_EQ(b[24], s.byte24) << int(s.stream);
    }
    h.setSequence(0x0102);
    EXPECT_EQ(b[14], 0x02);
    EXPECT_EQ(b[15], 0x01);
    h.setUserId(0xABCD);
    EXPECT_EQ(b[30], 0xCD);
    EXPECT_EQ(b[31], 0xAB);
    h.setFrameType(0x49);
    EXPECT_EQ(b[29], 0x49);
    EXPECT_TRUE(CMediaPacketHeader::isLittleEndian());
    EXPECT_EQ(CMediaPacketHeader::reverseBytes(0x11223344u), 0x44332211u);
}

TEST(MediaPacketHeaderTest, PartialWritesAndReset)
{
    CMediaPacketHeader h;
    h.setCommand(0xBC);
    h.advance(10);
    EXPECT_EQ(h.position(), 10);
    EXPECT_EQ(h.pendingLength(), 22);
    EXPECT_EQ(h.pendingData(), h.bytes() + 10);
    h.advance(22);
    EXPECT_EQ(h.pendingLength(), 0);
    h.reset(false);
    EXPECT_EQ(h.pendingLength(), 32);
    EXPECT_EQ(h.bytes()[0], 0xBC);
    h.reset(true);
    EXPECT_EQ(h.bytes()[0], 0);
}

TEST(MediaPacketHeaderDeathTest, AdvancePastTheHeader)
{
    CMediaPacketHeader h;
    h.advance(20);
    EXPECT_DEATH(h.advance(13), "m_pos \\+ length <= \\(int\\)sizeof\\(m_buffer\\)");
}

TEST(MediaPacketHeaderTest, SequenceNumbering)
{
    EXPECT_EQ(CMediaPacketHeader::nextPacketSequence(0), 1);
    EXPECT_EQ(CMediaPacketHeader::nextPacketSequence(7), 8);
    EXPECT_EQ(CMediaPacketHeader::nextPacketSequence(65535), 1);  // 0 is never sent
    EXPECT_EQ(CMediaPacketHeader::sequenceAfterFrame(0, 100000), 4);
    EXPECT_EQ(CMediaPacketHeader::sequenceAfterFrame(0, 1500), 1);
    EXPECT_EQ(CMediaPacketHeader::sequenceAfterFrame(0, 32768), 1);
    EXPECT_EQ(CMediaPacketHeader::sequenceAfterFrame(0, 32769), 2);
    EXPECT_EQ(CMediaPacketHeader::sequenceAfterFrame(65534, 100000), 3);  // wrapped: one more
    EXPECT_EQ(CMediaPacketHeader::sequenceAfterFrame(65535, 1), 1);
}

}  // namespace

} // namespace vl_test_FrameTest
