#include <gtest/gtest.h>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/SendQueue.h"
#include "dvrip/src/tests/CoreTestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_SendQueueTest {

using CoreTest::PairConn;

using CoreTest::pattern;
using CoreTest::sendBytes;

// Reads everything the connection has to send, flushing as the poll would;
// gives up after a long stretch without progress.
std::vector<uint8_t> drain(PairConn& p, size_t expected)
{
    std::vector<uint8_t> got;
    int idle = 0;
    while (got.size() < expected && idle < 500) {
        DvrNetFlush(p.c, 0);
        std::vector<uint8_t> more = CoreTest::readSome(p.peer, 20);
        idle = more.empty() ? idle + 1 : 0;
        got.insert(got.end(), more.begin(), more.end());
    }
    return got;
}

TEST(SendQueueTest, ControlChainLimit)
{
    PairConn p(4096);
    std::vector<uint8_t> big = pattern(65537, 1);
    EXPECT_EQ(sendBytes(p.c, big), -1);
    EXPECT_TRUE(CoreTest::readSome(p.peer, 50).empty());
    EXPECT_FALSE(DvrNetCtrlPending(p.c));

    // The same bytes as a chain of two records are refused as well.
    tagMsgHdr a, b;
    a.data = big.data();
    a.len = 40000;
    b.data = big.data() + 40000;
    b.len = 25537;
    a.next = &b;
    EXPECT_EQ(DvrNetSendChain(p.c, &a), -1);

    big.pop_back();
    EXPECT_EQ(sendBytes(p.c, big), 0);
    EXPECT_TRUE(DvrNetCtrlPending(p.c));  // the pair takes less than 64 KB at once
    EXPECT_EQ(drain(p, big.size()), big);
    EXPECT_FALSE(DvrNetCtrlPending(p.c));
}

TEST(SendQueueTest, ClientThatNeverReadsIsRefusedAtTheBudget)
{
    // The settings are the process's: the other cases get them back.
    const NetCoreSettings saved = getNetCoreSettings();
    struct Restore {
        NetCoreSettings s;
        ~Restore() { setNetCoreSettings(s); }
    } restore{saved};
    NetCoreSettings s = saved;
    s.maxBufBytes = 50000;
    setNetCoreSettings(s);
    PairConn p(4096);
    std::vector<uint8_t> all;
    int accepted = 0;
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> r = pattern(1000, static_cast<uint8_t>(i));
        if (sendBytes(p.c, r) == 0) {
            ++accepted;
            all.insert(all.end(), r.begin(), r.end());
        } else {
            ++refused;
        }
        ASSERT_LE(DvrNetCtrlBacklog(p.c), 50000u);
    }
    EXPECT_GT(refused, 100);
    EXPECT_GT(accepted, 40);
    // Once the client reads, what was accepted arrives whole and in order.
    EXPECT_EQ(drain(p, all.size()), all);
}

TEST(SendQueueTest, ClientThatNeverReadsIsRefusedAtTheSlots)
{
    // N is 0 (no product definition), counted as one channel for control.
    CoreTest::ChannelCount n(0);
    PairConn p(4096);
    EXPECT_EQ(DvrNetFreeSlots(p.c), 200);
    std::vector<uint8_t> filler = pattern(20000, 9);
    ASSERT_EQ(sendBytes(p.c, filler), 0);  // fills the socket; the rest waits
    int accepted = 0;
    for (int i = 0; i < 300; ++i) {
        if (sendBytes(p.c, pattern(40, static_cast<uint8_t>(i))) == 0)
            ++accepted;
    }
    EXPECT_EQ(accepted, 199);  // one slot holds the rest of the filler
    EXPECT_EQ(DvrNetFreeSlots(p.c), 0);
    EXPECT_EQ(p.c->slotCount, 200u);
}

TEST(SendQueueTest, PartialWriteKeepsOrder)
{
    PairConn p(4096);
    std::vector<uint8_t> first = pattern(30000, 3);
    std::vector<uint8_t> second = pattern(100, 5);   // beyond the inline area
    std::vector<uint8_t> third = pattern(20, 6);     // inline
    ASSERT_EQ(sendBytes(p.c, first), 0);
    ASSERT_TRUE(DvrNetCtrlPending(p.c));
    ASSERT_EQ(sendBytes(p.c, second), 0);
    {
        // The caller's bytes may change once the call returned.
        std::vector<uint8_t> temp = third;
        ASSERT_EQ(sendBytes(p.c, temp), 0);
        std::fill(temp.begin(), temp.end(), 0);
    }
    std::vector<uint8_t> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(drain(p, expected.size()), expected);
}

TEST(SendQueueTest, MediaWithoutSubSocketStaysQueued)
{
    PairConn p;
    std::vector<uint8_t> piece = pattern(60000, 1);
    EXPECT_EQ(sendBytes(p.c, piece, kCmdMediaPiece), 0);
    EXPECT_TRUE(DvrNetMediaPending(p.c));
    EXPECT_EQ(DvrNetMediaCongested(p.c), 0);
    EXPECT_EQ(sendBytes(p.c, piece, kCmdDownloadData), 0);
    EXPECT_EQ(DvrNetMediaCongested(p.c), 1);
    EXPECT_FALSE(DvrNetCtrlPending(p.c));
    EXPECT_TRUE(CoreTest::readSome(p.peer, 50).empty());
}

TEST(SendQueueTest, MediaGoesToTheGeneralSubSocket)
{
    CoreTest::ChannelCount n(0);
    PairConn p;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    auto* media = new NetFramework::CSockStream;
    media->Attach(fds[0]);
    p.c->subsock[0] = media;  // N is 0 here
    std::vector<uint8_t> piece = pattern(500, 4);
    EXPECT_EQ(sendBytes(p.c, piece, kCmdTalkData), 0);
    EXPECT_EQ(CoreTest::readSome(fds[1]), piece);
    EXPECT_TRUE(CoreTest::readSome(p.peer, 50).empty());
    ::close(fds[1]);
}

TEST(SendQueueTest, PoolSizeFollowsTheChannelCount)
{
    CoreTest::ChannelCount n(2);
    PairConn p(4096);
    EXPECT_EQ(DvrNetFreeSlots(p.c), 400);
    ASSERT_EQ(sendBytes(p.c, pattern(20000, 1)), 0);
    EXPECT_EQ(p.c->slotCount, 600u);
    int accepted = 0;
    for (int i = 0; i < 500; ++i) {
        if (sendBytes(p.c, pattern(8, 1)) == 0)
            ++accepted;
    }
    EXPECT_EQ(accepted, 399);
    // The last 200 slots are left to the media queue.
    int media = 0;
    for (int i = 0; i < 300; ++i) {
        sendBytes(p.c, pattern(8, 2), kCmdMediaPiece);
        media = static_cast<int>(p.c->slotsUsed) - 400;
    }
    EXPECT_EQ(media, 200);
}

TEST(SendQueueTest, BrokenPipeMarksTheConnection)
{
    PairConn p;
    ::close(p.peer);
    p.peer = -1;
    // The first send may still go out; the peer's reset breaks the next.
    for (int i = 0; i < 500 && p.c->broken != 32; ++i) {
        sendBytes(p.c, pattern(100, 1));
        DvrNetFlush(p.c, 0);
        ::usleep(10000);
    }
    EXPECT_EQ(p.c->broken, 32u);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
