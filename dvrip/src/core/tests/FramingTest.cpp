#include <tuple>

#include <gtest/gtest.h>

#include "dvrip/src/core/LoggedInSeqRegistry.h"
#include "dvrip/src/tests/CoreTestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_FramingTest {

using CoreTest::Capture;
using CoreTest::message;
using CoreTest::PairConn;
using CoreTest::writeAll;

// Feeds the bytes and runs the read handler once per chunk.
void feed(PairConn& p, const std::vector<uint8_t>& bytes)
{
    int before = 0;
    ::ioctl(p.c->sock->GetHandle(), FIONREAD, &before);
    writeAll(p.peer, bytes);
    CoreTest::waitBytes(p.c->sock->GetHandle(), before + static_cast<int>(bytes.size()));
    NetCoreIoProcess(p.c);
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class FramingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        p.c->loggedIn = 1;  // the gate is tested elsewhere
        cap.install(p.c);
    }
    PairConn p;
    Capture cap;
};

TEST_F(FramingTest, BackToBackMessagesAndARemainder)
{
    std::vector<uint8_t> a = message(0x11, "abc");
    std::vector<uint8_t> b = message(0x12);
    std::vector<uint8_t> c = message(0x13, std::string(20, 'x'));
    std::vector<uint8_t> bytes = concat({a, b});
    bytes.insert(bytes.end(), c.begin(), c.begin() + 10);
    feed(p, bytes);
    ASSERT_EQ(cap.messages.size(), 2u);
    EXPECT_EQ(cap.messages[0], a);
    EXPECT_EQ(cap.messages[1], b);
    // The handler of the first sees all buffered bytes.
    EXPECT_EQ(cap.lengths[0], bytes.size());
    EXPECT_GE(cap.lengths[1], b.size());
    EXPECT_EQ(p.c->bufLen, 10u);
    EXPECT_EQ(p.c->bufPos, 0u);
    feed(p, std::vector<uint8_t>(c.begin() + 10, c.end()));
    ASSERT_EQ(cap.messages.size(), 3u);
    EXPECT_EQ(cap.messages[2], c);
    EXPECT_EQ(p.c->bufLen, 0u);
    EXPECT_FALSE(connCloseRequested(p.c));
}

TEST_F(FramingTest, SplitHeaderAndShortBuffers)
{
    std::vector<uint8_t> m = message(0xA1, "hello");
    feed(p, std::vector<uint8_t>(m.begin(), m.begin() + 31));
    EXPECT_TRUE(cap.messages.empty());
    feed(p, std::vector<uint8_t>(m.begin() + 31, m.begin() + 33));
    EXPECT_TRUE(cap.messages.empty());
    feed(p, std::vector<uint8_t>(m.begin() + 33, m.end()));
    ASSERT_EQ(cap.messages.size(), 1u);
    EXPECT_EQ(cap.messages[0], m);
    feed(p, message(0x0B));  // extension length 0: a complete 32-byte message
    EXPECT_EQ(cap.messages.size(), 2u);
    EXPECT_EQ(p.c->activity.load(), 1);
}

TEST_F(FramingTest, LargestMessageArrivesOverManyReads)
{
    std::string ext(kRecvMaxData - kDvripHeaderSize, 'z');
    std::vector<uint8_t> m = message(0x81, ext);
    ASSERT_EQ(m.size(), kRecvMaxData);
    size_t sent = 0;
    int reads = 0;
    while (sent < m.size()) {
        size_t n = std::min<size_t>(50000, m.size() - sent);
        writeAll(p.peer, m.data() + sent, n);
        sent += n;
        // Everything written so far is read, whatever the pair's buffer.
        while (p.c->bufLen < sent && ++reads < 1000)
            NetCoreIoProcess(p.c);
        if (sent < m.size()) {
            EXPECT_TRUE(cap.messages.empty());
        }
    }
    ASSERT_EQ(cap.messages.size(), 1u);
    EXPECT_EQ(cap.messages[0].size(), kRecvMaxData);
    EXPECT_FALSE(connCloseRequested(p.c));
}

TEST_F(FramingTest, OversizeAndWrappingLengthsCloseAtOnce)
{
    const uint32_t lengths[] = {kRecvMaxData - kDvripHeaderSize + 1, 0x7FFFFFFFu, 0xFFFFFFFFu - 31, 0xFFFFFFF0u,
                                0xFFFFFFFFu};
    for (uint32_t e : lengths) {
        PairConn q;
        q.c->loggedIn = 1;
        Capture capture;
        capture.install(q.c);
        std::vector<uint8_t> m = message(0x81);
        writeLE32(m.data() + kHdrExtLen, e);
        m.insert(m.end(), 64, 'y');  // never a short message
        feed(q, m);
        EXPECT_TRUE(capture.messages.empty()) << e;
        EXPECT_TRUE(connCloseRequested(q.c)) << e;
    }
}

TEST_F(FramingTest, FilterCloseStopsTheConnection)
{
    cap.result = filterClose;
    feed(p, concat({message(0x11), message(0x12)}));
    EXPECT_EQ(cap.messages.size(), 1u);  // nothing after the close request
    EXPECT_TRUE(connCloseRequested(p.c));
    EXPECT_EQ(p.c->errFlag, 1);
}

TEST_F(FramingTest, PeerCloseMarksTheConnection)
{
    feed(p, message(0x11));
    ::shutdown(p.peer, SHUT_WR);
    pollfd r{p.c->sock->GetHandle(), POLLIN, 0};
    ASSERT_EQ(::poll(&r, 1, 10000), 1);  // the end of the stream arrived
    NetCoreIoProcess(p.c);
    EXPECT_TRUE(connCloseRequested(p.c));
    EXPECT_EQ(cap.messages.size(), 1u);
}

// Before login a connection receives no message larger than the largest one
// the commands of that time need, and its buffer never grows beyond it;
// calls of a login on its second link are that login's, of any size, and a
// call of any other session closes the connection.
TEST(PreLoginFramingTest, MessagesBeforeLoginAreHeldToTheirLimit)
{
    NetCoreContext ctx;
    // Logins of this address and of another.
    conn* own = NetCoreNewConn();
    conn* other = NetCoreNewConn();
    for (auto [c, peer, sequence] : {std::tuple{own, "127.0.0.1", 7100u}, std::tuple{other, "10.2.2.2", 7200u}}) {
        std::snprintf(c->peerIp, sizeof c->peerIp, "%s", peer);
        c->loggedIn = 1;
        c->ulConnSequenceFlag = sequence;
        add_conn_to_ctx(&ctx, c);
        LoggedInSeqRegistry::insert(sequence);
    }
    struct Case {
        const char* label;
        uint8_t cmd;
        uint32_t extent;   // header included
        uint32_t session;  // header bytes 24..27
        bool dispatched;
        bool closed;
    };
    const Case cases[] = {
        {"login at the limit", 0xA0, kPreLoginMaxMessage, 0, true, false},
        {"login beyond it", 0xA0, kPreLoginMaxMessage + 1, 0, false, true},
        {"text beyond it", 0xF4, kPreLoginMaxMessage + 1, 0, false, true},
        {"whole buffer claimed", 0xA0, kRecvMaxData, 0, false, true},
        {"call of a login of this address", 0xF6, 100000, 7100, true, false},
        {"largest call of a login of this address", 0xF6, kRecvMaxData, 7100, true, false},
        // A session the gate refuses closes the connection: no second guess.
        {"small call of nobody's session", 0xF6, 200, 7999, false, true},
        {"small call of another address's login", 0xF6, 200, 7200, false, true},
        {"large call of nobody's session", 0xF6, 100000, 7999, false, true},
        {"large call of another address's login", 0xF6, 100000, 7200, false, true},
    };
    for (const Case& k : cases) {
        PairConn q;
        q.c->ctx = &ctx;
        Capture capture;
        capture.install(q.c);
        std::vector<uint8_t> m = message(k.cmd, std::string(k.extent - kDvripHeaderSize, 'q'));
        writeLE32(m.data() + 24, k.session);
        // In pieces, each read before the next; none once it is closing.
        for (size_t sent = 0; sent < m.size() && !connCloseRequested(q.c);) {
            const size_t n = std::min<size_t>(16384, m.size() - sent);
            feed(q, std::vector<uint8_t>(m.begin() + static_cast<std::ptrdiff_t>(sent),
                                         m.begin() + static_cast<std::ptrdiff_t>(sent + n)));
            sent += n;
        }
        EXPECT_EQ(capture.messages.size(), k.dispatched ? 1u : 0u) << k.label;
        EXPECT_EQ(connCloseRequested(q.c), k.closed) << k.label;
        const bool secondLink = k.cmd == 0xF6 && k.dispatched;
        EXPECT_EQ(q.c->secondLinkOf, secondLink ? k.session : 0u) << k.label;
        if (!secondLink) {
            EXPECT_LE(q.c->bufCap, kPreLoginMaxMessage + 1) << k.label;
        }
    }
    for (conn* c : {own, other}) {
        LoggedInSeqRegistry::erase(c->ulConnSequenceFlag);
        del_conn_from_ctx(&ctx, c);
        NetCoreFreeConn(c);
    }
}

TEST(DvripHeaderTest, VersionByteFollowsTheProtocolVersion)
{
    EXPECT_EQ(dvripVersionByte(), 0x68);
    setProtocolVersion(5);
    EXPECT_EQ(dvripVersionByte(), 0x58);
    uint8_t h[4];
    writeLE32(h, 0x11223344u);
    EXPECT_EQ(h[0], 0x44);
    EXPECT_EQ(h[3], 0x11);
    EXPECT_EQ(readLE32(h), 0x11223344u);
}

TEST(ProbeTest, RecognisesDvripFirstBytes)
{

    std::string ack = "TransactionID:1\r\nMethod:GetParameterNames\r\n<Envelope>\r\n"
                      "ParameterName:Zolva.Device.Network.ControlConnection.AckSubChannel\r\nSessionID:5\r\n"
                      "</Envelope>\r\n\r\n";
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        int result;
    };
    std::vector<uint8_t> truncated = message(0xF4, ack);
    truncated.resize(truncated.size() - 5);
    std::vector<uint8_t> shortOne = message(0xA0);
    shortOne.resize(31);
    const Case cases[] = {
        {"login", message(0xA0, "", {{1, 2}}), 0},
        {"login, flags 8", message(0xA0, "", {{1, 8}}), -1},
        {"login, channel byte", message(0xA0, "", {{2, 1}}), -1},
        {"sub-connection", message(0xF1), 0},
        {"sub-connection, flags", message(0xF1, "", {{1, 1}}), -1},
        {"acknowledgement", message(0xF4, ack), 0},
        {"other 0xF4", message(0xF4, "TransactionID:1\r\nMethod:Inform\r\n\r\n"), -1},
        {"acknowledgement cut", truncated, -1},
        {"too short", shortOne, -2},
        {"http", std::vector<uint8_t>(40, 'G'), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetCoreProbeDvrip(c.bytes.data(), c.bytes.size()), c.result) << c.label;
    EXPECT_EQ(NetCoreProbeDvrip(nullptr, 40), -2);
    std::vector<uint8_t> big(40000, 0xA0);
    EXPECT_EQ(NetCoreProbeDvrip(big.data(), big.size()), -2);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
