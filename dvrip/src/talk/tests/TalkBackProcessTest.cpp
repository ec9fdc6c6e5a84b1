// Talk on a dynamic sub-link: how the link's bytes are cut into messages,
// and the talk thread over a loopback link with a talkback compact of the
// test's own (keep-alive answers, client audio, device audio through the
// transmit session, the ends by silence and by the peer's close).
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <string>
#include <vector>

#include "dvrip/src/talk/TalkBackProcess.h"
#include "dvrip/src/talk/TalkLinkBuffer.h"
#include "dvrip/src/talk/tests/FakeTalkBack.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "nettransmit/Transmit.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_TalkBackProcessTest {

using DVRIPTest::FakeTalkBack;
using DVRIPTest::FakeTalkBackFactory;
using DVRIPTest::waitFor;

std::string header(uint8_t cmd, uint32_t length, uint8_t type = 0)
{
    std::string h(kDvripHeaderSize, '\0');
    h[0] = static_cast<char>(cmd);
    writeLE32(reinterpret_cast<uint8_t*>(&h[4]), length);
    h[8] = static_cast<char>(type);
    return h;
}

std::string message(uint8_t cmd, const std::string& payload)
{
    return header(cmd, static_cast<uint32_t>(payload.size())) + payload;
}

struct Messages : CTalkLinkBuffer::ISink {
    void onLinkMessage(const uint8_t* m, uint32_t length) override
    {
        got.emplace_back(reinterpret_cast<const char*>(m), length);
    }
    std::vector<std::string> got;
};

TEST(TalkLinkBuffer, CutsTheLinkIntoMessages)
{
    const std::string audio = message(0x1D, "abc");
    const std::string keep = header(0xA1, 0, 1);
    struct Case {
        const char* what;
        std::vector<std::string> feeds;
        std::vector<std::string> messages;
        size_t left;
    } cases[] = {
        {"bytes before a message are skipped", {std::string(2, '\0') + audio + keep}, {audio, keep}, 0},
        {"a message in pieces", {audio.substr(0, 5), audio.substr(5, 30), audio.substr(35) + "\x1D"}, {audio}, 1},
        {"a length of 5000 empties the buffer", {header(0x1D, 5000) + audio, audio}, {audio}, 0},
        // 32 plus this length wraps to 24 in 32 bits.
        {"a length near 2^32 is long, not short", {header(0x1D, 0xFFFFFFF8u) + std::string(40, 'z')}, {}, 0},
        {"the longest message passes", {message(0xA1, std::string(4064, 'k'))}, {message(0xA1, std::string(4064, 'k'))},
         0},
        {"one byte more empties", {message(0x1D, std::string(4065, 'k')) + audio}, {}, 0},
        {"bytes that would overfill are dropped", {audio.substr(0, 10), std::string(10230, '\x1D'), audio.substr(10)},
         {audio}, 0},
        {"nothing but noise is discarded", {std::string(100, 'n')}, {}, 0},
    };
    for (const Case& c : cases) {
        CTalkLinkBuffer buffer;
        Messages sink;
        for (const std::string& feed : c.feeds)
            buffer.feed(reinterpret_cast<const uint8_t*>(feed.data()), feed.size(), sink);
        EXPECT_EQ(sink.got, c.messages) << c.what;
        EXPECT_EQ(buffer.buffered(), c.left) << c.what;
    }
}

class TalkBackProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Component::initComponentFramework();
        ASSERT_GE(NetTransmit::InitTransmit(2, 2048, 20, 64, 0), 0);
        s_main = m_main.c;
        CTalkBackProcess::setMainConnFinder([](int) { return s_main; });
    }
    void TearDown() override { CTalkBackProcess::setMainConnFinder(nullptr); }

    void send(const std::string& bytes) { CoreTest::writeAll(m_link.peer, bytes.data(), bytes.size()); }
    std::string receive(size_t n)
    {
        std::vector<uint8_t> got = CoreTest::readExactly(m_link.peer, n);
        return std::string(got.begin(), got.end());
    }

    static conn* s_main;
    FakeTalkBack m_talk;
    FakeTalkBackFactory m_factory{&m_talk};
    CoreTest::PairConn m_main;
    CoreTest::PairConn m_link;
};

conn* TalkBackProcessTest::s_main = nullptr;

TEST_F(TalkBackProcessTest, OneWayTalkAnswersKeepAlivesAndEndsAfterSilence)
{
    CTalkBackProcess talk(2, m_link.c->sock, 4, 1, 1, 7);
    EXPECT_EQ(getTalkState(1, 0), 0);
    ASSERT_TRUE(talk.startTalk());
    EXPECT_EQ(getTalkState(1, 0), 1);
    EXPECT_EQ(getTalkState(0, 0), 0);
    EXPECT_EQ(getTalkState(2, 0), 0);
    ASSERT_EQ(m_factory.calls().size(), 1u);
    EXPECT_EQ(std::get<0>(m_factory.calls()[0]), (Zolva2ProtocolCompact::TalkBackCompactKey{2, 1, -1}));
    EXPECT_EQ(m_talk.format.load(), 4);
    // One way: the device's audio stays off.
    EXPECT_EQ(m_talk.encStarts.load(), 0);

    send(header(0xA1, 0, 1));
    std::string reply = header(0xB1, 0);
    EXPECT_EQ(receive(kDvripHeaderSize), reply);
    send(std::string(2, '\0') + message(0x1D, "hello"));
    ASSERT_TRUE(waitFor([&] { return m_talk.played().size() == 1; }));
    EXPECT_EQ(m_talk.played()[0], "hello");
    EXPECT_TRUE(talk.isTalkHealthy());

    // Three seconds without a byte end the talk.
    ASSERT_TRUE(waitFor([&] { return getTalkState(1, 0) == 0; }));
    EXPECT_FALSE(talk.isTalkHealthy());
    EXPECT_GE(m_talk.decStops.load(), 1);
    EXPECT_TRUE(talk.stopTalk());
}

TEST_F(TalkBackProcessTest, TwoWayTalkSendsDeviceAudioAndEndsWithThePeer)
{
    // Only the peer's close may end this talk.
    CTalkBackProcess::setSilentWaits(1 << 30);
    CTalkBackProcess talk(0, m_link.c->sock, 2, 0, 0, 7);
    ASSERT_TRUE(talk.startTalk());
    ASSERT_TRUE(m_talk.encoding());
    // Without keep-alive answers a keep-alive's header goes to the decoder.
    send(header(0xA1, 0, 1));
    ASSERT_TRUE(waitFor([&] { return m_talk.played().size() == 1; }));
    EXPECT_EQ(m_talk.played()[0], header(0xA1, 0, 1));

    ASSERT_TRUE(m_talk.deliver(3, "device"));
    EXPECT_EQ(receive(kDvripHeaderSize + 6), header(0x1D, 6, 3) + "device");

    ::shutdown(m_link.peer, SHUT_RDWR);
    ASSERT_TRUE(waitFor([&] { return getTalkState(1, 0) == 0; }));
    EXPECT_FALSE(talk.isTalkHealthy());
    EXPECT_FALSE(m_talk.encoding());
}

TEST_F(TalkBackProcessTest, AStartWithoutTheMainConnectionFails)
{
    s_main = nullptr;
    CTalkBackProcess talk(0, m_link.c->sock, 2, 0, 0, 7);
    EXPECT_FALSE(talk.startTalk());
    EXPECT_EQ(getTalkState(1, 0), 0);
    m_talk.initOk = false;
    s_main = m_main.c;
    CTalkBackProcess refused(0, m_link.c->sock, 2, 0, 0, 7);
    EXPECT_FALSE(refused.startTalk());
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
