// Sends to a connection in its in-band TLS handshake: nothing plain but the
// replies of the request that asked for TLS reaches the peer; the rest waits
// for the handshake and goes out over TLS, in order. A real OpenSSL client
// stands for the peer; the test drives the poll cycle itself.
#include <sys/socket.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/SendQueue.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/TlsTestClient.h"
#include "netframework/Sock.h"
#include "netframework/SslAcceptor.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_TlsHoldTest {

using CoreTest::PairConn;
using DVRIPTest::TlsClient;

using CoreTest::pattern;
using CoreTest::sendBytes;

std::string text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Stands for a login that asks for TLS (0xA0 with flag 2): a large plain
// reply first, then the request for TLS and its offer. Other messages are
// answered with "ECHO".
struct TlsRequestHandler {
    std::vector<uint8_t> before = pattern(20000, 3);
    std::vector<uint8_t> offer = CoreTest::message(0xB0, "", {{8, 1}, {9, 15}});

    static int32_t callback(tagFilterObject* f, tagMsgHdr* m)
    {
        auto* self = static_cast<TlsRequestHandler*>(f->data);
        conn* c = f->c;
        if (m->data[kHdrCmd] == 0xA0 && (m->data[kHdrFlags] & 2) != 0) {
            sendBytes(c, self->before);
            NetCoreAwaitTls(c);
            sendBytes(c, self->offer);
        } else {
            sendBytes(c, {'E', 'C', 'H', 'O'});
        }
        return filterConsumed;
    }
};

class TlsHoldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestSupport::makeTestCertificate(m_dir.path));
        ASSERT_EQ(m_acceptor.SetPemPath((m_dir.path + "/").c_str()), 0);
        setNetCoreSslAcceptor(&m_acceptor);
        m_ctx = NetCoreInit();
        ASSERT_NE(m_ctx, nullptr);
        auto* f = new tagFilterObject;
        f->name = "TlsRequest";
        f->priority = 50;
        f->callback = &TlsRequestHandler::callback;
        f->cleanup = [](tagFilterObject* x) { delete x; };
        f->data = &m_handler;
        DvrNetRegisterFilter(m_pair.c, f);
        add_conn_to_ctx(m_ctx, m_pair.c);
    }

    void TearDown() override
    {
        if (m_pair.c != nullptr && !m_gone) {
            DvrNetUnRegisterAllFilters(m_pair.c);
            DestroyConn(m_pair.c);
        }
        m_pair.c = nullptr;
        NetCoreFini(m_ctx);
        setNetCoreSslAcceptor(nullptr);
    }

    // Poll cycles until `done` holds (or the connection is gone); false when
    // it does not within some seconds.
    template <typename Done>
    bool cycleUntil(Done done, int cycles = 500)
    {
        for (int i = 0; i < cycles; ++i) {
            if (done())
                return true;
            NetCorePoll(m_ctx, 20);
            m_gone = m_ctx->nactive == 0;
            if (m_gone)
                return done();
        }
        return done();
    }

    // What arrives over TLS, up to `count` bytes, while the poll cycle
    // sends what is queued.
    std::string readOverTls(TlsClient& client, size_t count)
    {
        std::string out;
        for (int i = 0; i < 500 && out.size() < count; ++i) {
            out += client.read(count - out.size(), 10);
            NetCorePoll(m_ctx, 10);
        }
        return out;
    }

    CoreTest::TempWorkDir m_dir;
    NetFramework::CSslAcceptor m_acceptor;
    NetCoreContext* m_ctx = nullptr;
    PairConn m_pair{4096};
    TlsRequestHandler m_handler;
    bool m_gone = false;
};

TEST_F(TlsHoldTest, SendsDuringTheHandshakeWaitForItAndGoOutOverTls)
{
    conn* c = m_pair.c;
    const int peer = m_pair.peer;
    CoreTest::writeAll(peer, CoreTest::message(0xA0, "", {{kHdrFlags, 2}}));
    ASSERT_TRUE(cycleUntil([&] { return c->tlsPending == 1u; }));

    // Another thread sends while the plain replies are on their way: it
    // waits behind them.
    std::string held;
    auto sendHeld = [&](uint8_t seed) {
        const std::vector<uint8_t> bytes = pattern(100 + seed, seed);
        EXPECT_EQ(sendBytes(c, bytes), 0);
        held += text(bytes);
    };
    sendHeld(1);

    // The peer reads the plain replies; a send of the other thread takes
    // out their last bytes, and the handshake begins in the next cycle.
    const std::string plain = text(m_handler.before) + text(m_handler.offer);
    std::string got;
    while (got.size() < plain.size()) {
        const std::vector<uint8_t> more = CoreTest::readSome(peer, 200);
        if (more.empty())
            break;
        got += text(more);
        if (got.size() < plain.size())
            sendHeld(static_cast<uint8_t>(got.size() % 200));
    }
    sendHeld(2);
    got += text(CoreTest::readSome(peer, 200));
    ASSERT_EQ(got, plain) << "only the plain replies come before the handshake";
    NetCorePoll(m_ctx, 0);
    EXPECT_NE(c->tlsSession, nullptr) << "the handshake begins once the plain bytes are out";

    // Every step of the handshake meets another send.
    TlsClient client(peer);
    int state = 0;
    uint8_t seed = 10;
    ASSERT_TRUE(cycleUntil([&] {
        if (state == 0)
            state = client.step();
        sendHeld(seed++);
        return state != 0 && c->tlsPending == 0u;
    }));
    ASSERT_EQ(state, 1) << "the client's handshake failed";

    // What waited goes out over TLS, in order; then the connection is
    // served over TLS.
    EXPECT_EQ(readOverTls(client, held.size()), held);
    ASSERT_TRUE(client.write(CoreTest::message(0x10)));
    EXPECT_EQ(readOverTls(client, 4), "ECHO");
}

// A peer that asks for TLS and sends plain bytes before its handshake: the
// bytes are not taken for protected input, the connection ends, and sends
// to it fail.
TEST_F(TlsHoldTest, PlainBytesBehindTheRequestEndTheConnection)
{
    conn* c = m_pair.c;
    std::vector<uint8_t> both = CoreTest::message(0xA0, "", {{kHdrFlags, 2}});
    const std::vector<uint8_t> plain = CoreTest::message(0x10);
    both.insert(both.end(), plain.begin(), plain.end());
    CoreTest::writeAll(m_pair.peer, both);
    ASSERT_TRUE(cycleUntil([&] { return m_gone || c->tlsPending == 1u; }));
    EXPECT_TRUE(m_gone || connCloseRequested(c));
    if (!m_gone) {
        EXPECT_EQ(sendBytes(c, pattern(10, 1)), -1);
        EXPECT_TRUE(cycleUntil([&] { return m_gone; }));
    }
    // The plain replies went out, nothing was answered to the plain message.
    const std::string got = text(CoreTest::readSome(m_pair.peer, 200));
    EXPECT_EQ(got.find("ECHO"), std::string::npos);
}

// Media of a connection that asks for TLS again, logged in with its media
// links bound: the pieces go on the media link, as before; none reaches the
// socket in its handshake, where the peer sees the plain replies only.
TEST_F(TlsHoldTest, MediaDuringTheHandshakeGoesOnlyToTheMediaLink)
{
    CoreTest::ChannelCount n(0);  // the general media link is entry 0
    conn* c = m_pair.c;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    auto* media = new NetFramework::CSockStream;
    media->Attach(fds[0]);
    NetCoreReplaceSubSock(c, 0, media);
    CoreTest::writeAll(m_pair.peer, CoreTest::message(0xA0, "", {{kHdrFlags, 2}}));
    ASSERT_TRUE(cycleUntil([&] { return c->tlsPending == 1u; }));
    std::string sent;
    auto sendMedia = [&](uint8_t seed) {
        const std::vector<uint8_t> piece = pattern(300, seed);
        EXPECT_EQ(sendBytes(c, piece, kCmdMediaPiece), 0);
        sent += text(piece);
    };
    sendMedia(1);  // the plain replies still on their way
    const std::string plain = text(m_handler.before) + text(m_handler.offer);
    std::string got;
    for (int i = 0; i < 500 && got.size() < plain.size(); ++i) {
        got += text(CoreTest::readSome(m_pair.peer, 10));
        NetCorePoll(m_ctx, 10);
    }
    ASSERT_NE(c->tlsSession, nullptr) << "the handshake begins once the plain bytes are out";
    sendMedia(2);  // the handshake under way
    std::string onMedia;
    for (int i = 0; i < 500 && onMedia.size() < sent.size(); ++i) {
        onMedia += text(CoreTest::readSome(fds[1], 10));
        NetCorePoll(m_ctx, 10);
    }
    EXPECT_EQ(onMedia, sent);
    got += text(CoreTest::readSome(m_pair.peer, 50));
    EXPECT_EQ(got, plain);
    EXPECT_EQ(c->tlsPending, 1u);
    ::close(fds[1]);
}

}  // namespace vl_test_TlsHoldTest
}  // namespace DVRIP
}  // namespace Zolva
