#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include <fcntl.h>

#include "netautoadaptor/NAAManagerImp.h"
#include "netautoadaptor/NAAPolicyImp.h"
#include "netautoadaptor/streamchannel/Assistance.h"
#include "netautoadaptor/tests/NaaTestSupport.h"
#include "nettransmit/Session.h"
#include "nettransmit/Transmit.h"
#include "nettransmit/tests/SessionTestSupport.h"

namespace vl_test_SessionTest {

using namespace Zolva;
using namespace Zolva::NetTransmit;
using namespace TransmitTest;

namespace {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitTransmit(2, 4096, 4, 64, 0), 0); }
    void TearDown() override
    {
        session.reset();
        for (Link& l : links) {
            delete l.device;
            if (l.peer >= 0)
                close(l.peer);
        }
    }

    // A session over `count` fresh links.
    CSession& open(int count, int transMode, int channel = 1, int sendBuffer = 0, int receiveBuffer = 0)
    {
        NetFramework::CSock* sockets[4] = {};
        for (int i = 0; i < count; ++i) {
            links.push_back(makeLink(sendBuffer, receiveBuffer));
            EXPECT_GE(links.back().peer, 0);
            sockets[i] = links.back().device;
        }
        ClientInfo info;
        info.channel = channel;
        info.socketCount = count;
        info.transMode = transMode;
        session = std::make_unique<CSession>(sockets, &status, info);
        return *session;
    }

    int put(int frame, size_t size, int level, uint8_t frameType = 0)
    {
        return session->putFrame(mediaPiece(frame, 0, size, level, frameType), 1);
    }

    NetAutoAdaptor::CNAAPolicyImp* policy()
    {
        return dynamic_cast<NetAutoAdaptor::CNAAPolicyImp*>(session->getPolicy().get());
    }

    // The session's sender sets the word atomically, as the device reads it.
    uint32_t linkStatus() const { return __atomic_load_n(&status, __ATOMIC_RELAXED); }

    std::vector<Link> links;
    uint32_t status = 0;
    std::unique_ptr<CSession> session;
};

TEST_F(SessionTest, LargeFrameIsCutIntoNumberedPackets)
{
    CSession& s = open(1, transModeHeaders, 0x1234);
    ASSERT_EQ(s.start(1, 0x10203), 0);
    ASSERT_EQ(put(0, 100000, 1, 0x49), 0);
    std::vector<Packet> packets = parsePackets(readExact(links[0].peer, 100000 + 4 * 32));
    ASSERT_EQ(packets.size(), 4u);
    const uint32_t lengths[] = {32768, 32768, 32768, 1696};
    std::string payload;
    for (size_t i = 0; i < 4; ++i) {
        const Packet& p = packets[i];
        EXPECT_EQ(p.length(), lengths[i]);
        EXPECT_EQ(p.sequence(), i + 1);
        EXPECT_EQ(p.header[0], 0xBC);
        EXPECT_EQ(p.header[1], 0);
        EXPECT_EQ(p.header[3], 0);
        EXPECT_EQ(p.header[8], 0x34);   // low byte of the channel
        EXPECT_EQ(p.header[24], 5);     // stream type 1
        EXPECT_EQ(p.header[29], 0x49);  // frame type from the frame information
        EXPECT_EQ(p.userId(), 0x0203);
        payload += p.payload;
    }
    EXPECT_EQ(payload, pattern(0, 100000));
    EXPECT_EQ(s.nextSequence(), 4);

    // Two pieces: two packets that never span a piece, one sequence step.
    ASSERT_EQ(s.putFrame(mediaPiece(1, 0, 1000, 2), 0), 0);
    ASSERT_EQ(s.putFrame(mediaPiece(1, 1000, 500, 2), 1), 0);
    packets = parsePackets(readExact(links[0].peer, 1500 + 2 * 32));
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].length(), 1000u);
    EXPECT_EQ(packets[1].length(), 500u);
    EXPECT_EQ(packets[0].sequence(), 5);
    EXPECT_EQ(packets[1].sequence(), 6);
    EXPECT_EQ(packets[0].payload + packets[1].payload, pattern(1, 1500));
    EXPECT_EQ(s.nextSequence(), 5);
    EXPECT_EQ(linkStatus(), 0u);
}

TEST_F(SessionTest, FramesRotateOverTheSockets)
{
    CSession& s = open(3, transModeHeaders);
    ASSERT_EQ(s.start(0, 7), 0);
    for (int f = 0; f < 4; ++f)
        ASSERT_EQ(put(f, 3000 + f, f == 0 ? 1 : 2), 0);
    // Frames 0..3 go to sockets 1, 2, 0, 1.
    const int expected[3][2] = {{2, -1}, {0, 3}, {1, -1}};
    for (int sock = 0; sock < 3; ++sock) {
        for (int k = 0; k < 2 && expected[sock][k] >= 0; ++k) {
            const int f = expected[sock][k];
            std::vector<Packet> p = parsePackets(readExact(links[sock].peer, 3000 + f + 32));
            ASSERT_EQ(p.size(), 1u) << "socket " << sock;
            EXPECT_EQ(p[0].payload, pattern(f, 3000 + f)) << "socket " << sock;
            EXPECT_EQ(p[0].header[24], 0);  // stream type 0
        }
        EXPECT_TRUE(quiet(links[sock].peer, 50));
    }
}

// Slow readers behind small socket buffers: writes are cut anywhere, also
// inside headers, and every byte still arrives once and in order.
TEST_F(SessionTest, PartialWritesOverFourSocketsKeepPacketsWhole)
{
    const int frames = 12;
    const size_t size = 150000;
    CSession& s = open(4, transModeHeaders, 2, 4096, 4096);
    ASSERT_EQ(s.start(1, 9), 0);
    std::string received[4];
    std::mutex receivedMutex;
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&, i] {
            char buf[777];
            while (!done) {
                pollfd p{links[i].peer, POLLIN, 0};
                if (poll(&p, 1, 20) != 1)
                    continue;
                ssize_t r = recv(links[i].peer, buf, sizeof(buf), 0);
                if (r <= 0)
                    break;
                {
                    std::lock_guard<std::mutex> guard(receivedMutex);
                    received[i].append(buf, static_cast<size_t>(r));
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    for (int f = 0; f < frames; ++f)
        ASSERT_EQ(put(f, size, f == 0 ? 1 : 2), 0);
    // Three frames per socket: 150000 bytes in 5 packets each.
    const size_t perSocket = 3 * (size + 5 * 32);
    bool all = waitFor([&] {
        std::lock_guard<std::mutex> guard(receivedMutex);
        for (int i = 0; i < 4; ++i) {
            if (received[i].size() < perSocket)
                return false;
        }
        return true;
    }, std::chrono::seconds(120));
    done = true;
    for (std::thread& t : readers)
        t.join();
    ASSERT_TRUE(all);
    uint16_t start = 0;
    std::vector<Packet> perSock[4];
    size_t next[4] = {};
    for (int i = 0; i < 4; ++i) {
        size_t used = 0;
        perSock[i] = parsePackets(received[i], &used);
        EXPECT_EQ(used, received[i].size());
    }
    for (int f = 0; f < frames; ++f) {
        const int sock = (f + 1) % 4;
        std::string payload;
        for (int k = 0; k < 5; ++k) {
            ASSERT_LT(next[sock], perSock[sock].size());
            const Packet& p = perSock[sock][next[sock]++];
            EXPECT_EQ(p.sequence(), start + k + 1) << "frame " << f;
            EXPECT_EQ(p.header[0], 0xBC);
            payload += p.payload;
        }
        EXPECT_EQ(payload, pattern(f, size)) << "frame " << f;
        start = static_cast<uint16_t>(start + 5);
    }
    EXPECT_EQ(linkStatus(), 0u);
}

TEST_F(SessionTest, ExtraDataGoesOutBeforeTheNextFrame)
{
    CSession& s = open(1, transModeHeaders);
    std::string extra(2000, 'x');
    EXPECT_EQ(s.putExtraData(extra.data(), 2000), 0);
    EXPECT_EQ(s.putExtraData(nullptr, 10), 0);
    EXPECT_EQ(s.putExtraData(extra.data(), 1000), 1000);
    EXPECT_EQ(s.putExtraData(extra.data(), 1000), 24);
    EXPECT_EQ(s.putExtraData(extra.data(), 1), 0);  // full
    ASSERT_EQ(put(0, 500, 2), 0);  // queued before start: it waits in the policy
    ASSERT_EQ(s.start(0, 1), 0);
    std::string got = readExact(links[0].peer, 1024 + 32 + 500);
    ASSERT_EQ(got.size(), 1024u + 32 + 500);
    EXPECT_EQ(got.substr(0, 1024), std::string(1024, 'x'));
    std::vector<Packet> p = parsePackets(got.substr(1024));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].payload, pattern(0, 500));
    EXPECT_EQ(s.putExtraData(extra.data(), 5), 5);  // room again
}

TEST_F(SessionTest, WithoutHeadersFramesGoOutAsTheyAre)
{
    CSession& s = open(1, 4);
    ASSERT_EQ(s.start(0, 0), 0);
    // A frame of three pieces, as playback hands them over.
    ASSERT_EQ(s.putFrame(mediaPiece(5, 0, 40000, 1), 0), 0);
    ASSERT_EQ(s.putFrame(mediaPiece(5, 40000, 30000, 1), 0), 0);
    ASSERT_EQ(s.putFrame(mediaPiece(5, 70000, 10, 1), 1), 0);
    EXPECT_EQ(readExact(links[0].peer, 70010), pattern(5, 70010));
    EXPECT_TRUE(quiet(links[0].peer, 50));
    EXPECT_EQ(s.putFrame(CFrame(), 1), -1);  // nothing accumulated
}

int g_pulled = 0;
int pullFrames(CFrame& frame, const ClientInfo& info)
{
    if (g_pulled >= 3 || info.channel != 1)
        return -1;
    CFrame piece = mediaPiece(10 + g_pulled, 0, 2000, 2);
    frame.append(piece);
    ++g_pulled;
    return 0;
}

TEST_F(SessionTest, PullModeTakesFramesFromTheSource)
{
    CSession& s = open(1, 4);
    EXPECT_EQ(s.start(CSession::FrameSource()), -1);
    ASSERT_EQ(s.start(CSession::FrameSource(&pullFrames)), 0);
    EXPECT_EQ(s.start(CSession::FrameSource(&pullFrames)), -1);  // already started
    std::string got = readExact(links[0].peer, 6000);
    EXPECT_EQ(got, pattern(10, 2000) + pattern(11, 2000) + pattern(12, 2000));
    // The source has nothing more: extra data (a keep-alive) still goes out,
    // and only once.
    std::string keepAlive(32, '\0');
    keepAlive[0] = '\xB1';
    ASSERT_EQ(s.putExtraData(keepAlive.data(), 32), 32);
    EXPECT_EQ(readExact(links[0].peer, 32), keepAlive);
    EXPECT_TRUE(quiet(links[0].peer, 50));
    EXPECT_EQ(session->getPolicy()->frameSize(0), 0);
}

TEST_F(SessionTest, StartAndStop)
{
    CSession& s = open(1, transModeHeaders);
    EXPECT_EQ(s.stop(), 0);
    ASSERT_EQ(s.start(0, 1), 0);
    NetAutoAdaptor::Testing::LogCollector log;
    EXPECT_EQ(s.start(0, 1), -1);
    EXPECT_TRUE(log.contains("session already started!"));
    EXPECT_EQ(s.stop(), 1);
    EXPECT_EQ(s.stop(), 0);
    // Frames put while stopped wait; a new start empties the queue first.
    ASSERT_EQ(put(0, 100, 2), 0);
    EXPECT_EQ(session->getPolicy()->frameSize(0), 1);
    ASSERT_EQ(s.start(0, 1), 0);
    EXPECT_EQ(session->getPolicy()->frameSize(0), 0);
    ASSERT_EQ(put(1, 100, 2), 0);
    std::vector<Packet> p = parsePackets(readExact(links[0].peer, 132));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].payload, pattern(1, 100));
}

TEST_F(SessionTest, PolicyAndBandwidthSettings)
{
    CSession& s = open(1, transModeHeaders);
    s.setPolicy(3);
    EXPECT_EQ(policy()->state().bufferStrategy, 2);
    s.setPolicy(2);
    EXPECT_EQ(policy()->state().bufferStrategy, 1);
    s.setPolicy(4);  // prepares the configuration only
    EXPECT_EQ(policy()->state().bufferStrategy, 1);
    NetAutoAdaptor::Testing::LogCollector log;
    s.setPolicy(7);
    EXPECT_EQ(policy()->state().bufferStrategy, 0);
    EXPECT_TRUE(log.contains("session set policy failed because no such policy:7"));
    s.setBandwidth(0);
    EXPECT_TRUE(log.contains("set bandwidth[0] error!"));
    s.setControlFlags(0x10 | 8);  // fast mode; algorithm 0x18 is refused by the options
    EXPECT_TRUE(log.contains("Unsupported alg:24."));
    unsigned ref[1] = {4};
    EXPECT_EQ(s.setAlgorithm(32, 1, ref, 4), 0);

    // A bandwidth limit paces the link without losing bytes.
    s.setBandwidth(16000);
    ASSERT_EQ(s.start(0, 1), 0);
    for (int f = 0; f < 3; ++f)
        ASSERT_EQ(put(f, 60000, f == 0 ? 1 : 2), 0);
    std::string got = readExact(links[0].peer, 3 * (60000 + 2 * 32));
    std::vector<Packet> p = parsePackets(got);
    std::string payload;
    for (const Packet& pk : p)
        payload += pk.payload;
    EXPECT_EQ(payload, pattern(0, 60000) + pattern(1, 60000) + pattern(2, 60000));
}

TEST_F(SessionTest, PeerThatGoesAwayBreaksTheLinkOnce)
{
    CSession& s = open(2, transModeHeaders);
    ASSERT_EQ(s.start(0, 1), 0);
    NetAutoAdaptor::Testing::LogCollector log;
    for (Link& l : links) {
        linger off{1, 0};  // reset, not an orderly close
        setsockopt(l.peer, SOL_SOCKET, SO_LINGER, &off, sizeof(off));
        close(l.peer);
        l.peer = -1;
    }
    int f = 0;
    ASSERT_TRUE(waitFor([&] {
        put(f, 20000, f == 0 ? 1 : 2);
        ++f;
        return (linkStatus() & 1u) != 0;
    }));
    // Further frames only wait in the policy; nothing more is written.
    for (int i = 0; i < 20; ++i)
        put(f + i, 1000, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(log.count("session send failed"), 1);
    EXPECT_EQ(linkStatus(), 1u);
    EXPECT_EQ(s.stop(), 1);
}

TEST_F(SessionTest, SocketCountOutsideOneToFour)
{
    ClientInfo info;
    info.socketCount = 0;
    info.transMode = transModeHeaders;
    NetFramework::CSock* none[4] = {};
    CSession empty(none, &status, info);
    ASSERT_EQ(empty.start(0, 1), 0);
    CFrame piece = mediaPiece(0, 0, 100, 2);
    ASSERT_EQ(empty.putFrame(piece, 1), 0);
    EXPECT_TRUE(waitFor([&] { return (linkStatus() & 1u) != 0; }));

    links.push_back(makeLink());
    NetFramework::CSock* many[4] = {links[0].device, links[0].device, links[0].device, links[0].device};
    info.socketCount = 9;
    uint32_t other = 0;
    CSession clipped(many, &other, info);
    ASSERT_EQ(clipped.start(0, 1), 0);
    for (int f = 0; f < 5; ++f)
        ASSERT_EQ(clipped.putFrame(mediaPiece(f, 0, 100, 2), 1), 0);
    EXPECT_EQ(parsePackets(readExact(links[0].peer, 5 * 132)).size(), 5u);
    EXPECT_EQ(__atomic_load_n(&other, __ATOMIC_RELAXED), 0u);
}

TEST_F(SessionTest, ProbeStreamFillsTheLinkAndIsExclusive)
{
    CSession& probe = open(1, transModeProbe);
    ASSERT_EQ(probe.start(255, 1), 0);
    EXPECT_TRUE(probeStreamRunning() || waitFor([] { return probeStreamRunning(); }));
    std::string got = readExact(links[0].peer, 100000);
    ASSERT_EQ(got.size(), 100000u);
    EXPECT_EQ(got, std::string(100000, '\x49'));

    links.push_back(makeLink());
    ClientInfo info;
    info.transMode = transModeProbe;
    NetFramework::CSock* sockets[1] = {links[1].device};
    uint32_t otherStatus = 0;
    CSession second(sockets, &otherStatus, info);
    NetAutoAdaptor::Testing::LogCollector log;
    EXPECT_EQ(second.start(255, 2), -1);
    EXPECT_TRUE(log.contains("Probe Stream already opened!"));

    EXPECT_EQ(probe.stop(), 1);
    EXPECT_FALSE(probeStreamRunning());
    // The socket is back in the non-blocking mode it had.
    EXPECT_NE(fcntl(links[0].device->GetHandle(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(second.start(255, 2), 0);
    EXPECT_EQ(second.stop(), 1);
}

TEST_F(SessionTest, ProbeStallBreaksTheLink)
{
    // A peer that never reads: the probe fills the buffers, then waits
    // without spinning until the ten-second stall limit.
    CSession& probe = open(1, transModeProbe, 1, 4096, 4096);
    ASSERT_EQ(probe.start(255, 1), 0);
    EXPECT_TRUE(waitFor([&] { return (linkStatus() & 1u) != 0; }, std::chrono::seconds(60)));
    EXPECT_TRUE(waitFor([] { return !probeStreamRunning(); }));
    EXPECT_EQ(probe.stop(), 1);
}

TEST(TransmitInitTest, RefusedSettings)
{
    NetAutoAdaptor::Testing::LogCollector log;
    EXPECT_EQ(InitTransmit(4, 4096, 0, 64, 0), -1);
    EXPECT_EQ(InitTransmit(4, 0, 4, 64, 0), -1);
    EXPECT_TRUE(log.contains("InitTransmit error! threadNum[4] slot[4],mxaBufLen[0]"));
    EXPECT_FALSE(isTransmitInitialised());
    EXPECT_EQ(InitTransmit(16, 4096, 100, 64, 0), 0);
    EXPECT_TRUE(isTransmitInitialised());
    EXPECT_EQ(getTransmitMaxBufLen(), 4096);
    NetAutoAdaptor::AssistanceOptions o;
    NetAutoAdaptor::CAssistanceImp::instance()->getOptions(o);
    EXPECT_EQ(o.slot, 40);
    EXPECT_EQ(o.threadNum, 16);
    EXPECT_EQ(NetAutoAdaptor::CNAAManagerImp::instance()->getTotalBuffer(), 4194304u);
}

TEST(TransmitInitDeathTest, SessionNeedsTheLibrary)
{
    ClientInfo info;
    uint32_t status = 0;
    NetFramework::CSock* none[1] = {nullptr};
    EXPECT_DEATH(CSession(none, &status, info), "Please Init Lib Transmit Before Construct Session");
}

TEST(FrameStatTest, SwitchTable)
{
    struct Step {
        std::vector<std::string> args;
        int result;
        bool enabled;
        int count;
        char mode;
        const char* message;
    };
    const Step steps[] = {
        {{"-start"}, 0, true, 0, 0, "fstat opened!"},
        {{"-a"}, 0, true, 250, 'A', nullptr},
        {{"-c", "40"}, 0, true, 40, 'A', nullptr},
        {{"-c"}, 0, true, 250, 'A', nullptr},
        {{"-v"}, 0, true, 250, 'V', nullptr},
        {{"-c"}, 0, true, 0, 'V', nullptr},
        {{"-x"}, -1, true, 0, 'V', "input parameter error!"},
        {{}, -1, true, 0, 'V', "input frameState command parameter error."},
        {{"-c", "1", "2"}, -1, true, 0, 'V', "input frameState command parameter error."},
        {{"-stop"}, 0, false, 0, 0, "fstat closed!"},
    };
    for (const Step& st : steps) {
        std::vector<char*> argv;
        std::vector<std::string> words = st.args;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        NetAutoAdaptor::Testing::LogCollector log;
        EXPECT_EQ(frameStatSwitch(static_cast<int>(words.size()), argv.data()), st.result);
        EXPECT_EQ(frameStatEnabled(), st.enabled);
        EXPECT_EQ(frameStatCount(), st.count);
        EXPECT_EQ(frameStatMode(), st.mode);
        if (st.message != nullptr) {
            EXPECT_TRUE(log.contains(st.message)) << st.message;
        }
    }
}

}  // namespace

} // namespace vl_test_SessionTest
