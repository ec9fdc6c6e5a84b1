#include <arpa/inet.h>
#include <poll.h>

#include <gtest/gtest.h>

#include "dvrip/src/live/MCastCaptureHelper.h"
#include "dvrip/src/tests/LiveViewTestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace LiveTest {
namespace vl_test_MCastCaptureTest {

Json::Value dvripTable(const char* address, int port, bool enable)
{
    Json::Value t(Json::objectValue);
    t["MCASTAddress"] = address;
    t["MCASTPort"] = port;
    t["MCASTEnable"] = enable;
    return t;
}

class MCastCaptureTest : public LiveFixture {
protected:
    void SetUp() override { m_sock.Attach(::socket(AF_INET, SOCK_DGRAM, 0)); }
    NetFramework::CSockDgram m_sock;
};

TEST_F(MCastCaptureTest, ChannelPortFromTheBasePortAndTheMulticastMark)
{
    // The channel's port is the base port + 3: bind there, name it base.
    UdpReceiver rx;
    Json::Value tables(Json::objectValue);
    tables["DVRIP"] = dvripTable("127.0.0.1", rx.port - 3, true);
    startDevice(4, tables);
    CMCastCaptureHelper helper(&m_sock, 3, 0);
    EXPECT_EQ(ntohs(helper.destination().sin_port), rx.port);
    ASSERT_TRUE(helper.startMcast());
    EXPECT_TRUE(helper.startMcast());
    CFakeSource* source = m_sources->source(3, 0);
    EXPECT_EQ(source->consumers(), 1);
    const std::vector<uint8_t> frame = pattern(1000, 4);
    source->push(makeFrame(frame, 'A', 3));
    std::vector<uint8_t> d = rx.next();
    ASSERT_EQ(d.size(), 1040u);
    EXPECT_EQ(d[0], 3);
    EXPECT_EQ(d[8], 0xBC);
    EXPECT_EQ(readLE32(d.data() + 12), 1000u);
    EXPECT_EQ(d[16], 3);
    EXPECT_EQ(d[8 + 24], 7);  // the audio sub-type 3 + 4
    EXPECT_EQ(d[8 + 26], 2);  // multicast
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 40, d.end()), frame);
    // A frame without frame information is not sent.
    Stream::CMediaFrame bare;
    static_cast<Memory::CPacket&>(bare) = Memory::CPacket(10);
    helper.onMcastCapture(bare);
    EXPECT_TRUE(rx.next(100).empty());
    EXPECT_TRUE(helper.stopMcast());
    EXPECT_EQ(source->consumers(), 0);
}

TEST_F(MCastCaptureTest, DisabledMulticastNeverStarts)
{
    Json::Value tables(Json::objectValue);
    tables["DVRIP"] = dvripTable("239.255.42.42", 36666, false);
    startDevice(1, tables);
    CMCastCaptureHelper helper(&m_sock, 0, 0);
    EXPECT_FALSE(helper.startMcast());
    EXPECT_EQ(m_sources->source(0, 0)->starts.load(), 0);
    EXPECT_TRUE(helper.stopMcast());
}

TEST_F(MCastCaptureTest, ADestinationChangeMovesTheRunningStream)
{
    UdpReceiver first, second;
    Json::Value tables(Json::objectValue);
    tables["DVRIP"] = dvripTable("127.0.0.1", first.port, true);
    tables["DVRIP"]["TCPPort"] = 37777;
    startDevice(1, tables);
    auto helper = std::make_unique<CMCastCaptureHelper>(&m_sock, 0, 0);
    ASSERT_TRUE(helper->startMcast());
    CFakeSource* source = m_sources->source(0, 0);
    source->push(makeFrame(pattern(10)));
    EXPECT_EQ(first.next().size(), 50u);

    // Another member changes: the destination stays.
    Json::Value t = tables["DVRIP"];
    t["TCPPort"] = 37778;
    ASSERT_TRUE(setTable("DVRIP", t));
    EXPECT_EQ(ntohs(helper->destination().sin_port), first.port);
    // The port changes: the next datagram goes there; disabling only
    // refuses later starts.
    t["MCASTPort"] = second.port;
    t["MCASTEnable"] = false;
    ASSERT_TRUE(setTable("DVRIP", t));
    source->push(makeFrame(pattern(10)));
    EXPECT_EQ(second.next().size(), 50u);
    EXPECT_TRUE(first.next(100).empty());
    // A port beyond 65535 for the channel is no destination.
    t["MCASTPort"] = 65535;
    CMCastCaptureHelper high(&m_sock, 1, 0);
    ASSERT_TRUE(setTable("DVRIP", t));
    EXPECT_EQ(high.destination().sin_addr.s_addr, 0u);
    // Destruction stops the stream and leaves the configuration alone.
    helper.reset();
    EXPECT_EQ(source->consumers(), 0);
    ASSERT_TRUE(setTable("DVRIP", dvripTable("127.0.0.1", first.port, true)));
}

}  // namespace
}  // namespace LiveTest
}  // namespace DVRIP
}  // namespace Zolva
