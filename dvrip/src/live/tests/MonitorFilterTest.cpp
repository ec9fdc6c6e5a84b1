#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <gtest/gtest.h>

#include "dvrip/src/live/CaptureHelper.h"
#include "dvrip/src/live/VideoCaptureAdapter.h"
#include "dvrip/src/live/VideoCaptureHelper.h"
#include "dvrip/src/tests/LiveViewTestSupport.h"
#include "nettransmit/Session.h"

namespace Zolva {
namespace DVRIP {
namespace LiveTest {
namespace vl_test_MonitorFilterTest {

// Reads media messages from the descriptor until `want` payload bytes came;
// checks every header on the way.
std::vector<uint8_t> readMediaPayload(int fd, size_t want, int channel)
{
    std::vector<uint8_t> payload;
    while (payload.size() < want) {
        std::vector<uint8_t> m = readMessage(fd);
        if (m.empty())
            break;
        EXPECT_EQ(m[0], 0xBC);
        EXPECT_EQ(m[8], channel);
        payload.insert(payload.end(), m.begin() + kDvripHeaderSize, m.end());
    }
    return payload;
}

std::string udpExtension(const char* address, uint16_t port, uint8_t channel, uint8_t action, uint8_t streamType,
                         size_t length = 40)
{
    std::string ext(length, '\0');
    in_addr a{};
    ::inet_pton(AF_INET, address, &a);
    std::memcpy(&ext[0], &a, 4);
    ext[4] = static_cast<char>(port & 0xFF);
    ext[5] = static_cast<char>(port >> 8);
    ext[6] = static_cast<char>(channel);
    ext[7] = static_cast<char>(action);
    ext[8] = static_cast<char>(streamType);
    return ext;
}

std::string textRequest(const std::string& channel, const std::string& stream, const std::string& action,
                        const std::string& transport, const std::string& address = "", const std::string& port = "")
{
    return "Channel:" + channel + "\r\nStream:" + stream + "\r\nAction:" + action + "\r\nTransport:" + transport +
           "\r\nAddress:" + address + "\r\nPort:" + port + "\r\n";
}

bool isRefusal(const std::vector<uint8_t>& m)
{
    if (m.size() != kDvripHeaderSize || m[0] != 0xBC || m[16] != 1)
        return false;
    for (size_t i = 1; i < kDvripHeaderSize; ++i)
        if (i != 16 && m[i] != 0)
            return false;
    return true;
}

class MonitorFilterTest : public LiveFixture {};

TEST_F(MonitorFilterTest, TcpStartStreamsFramesOnTheMediaLinkAndStopReleasesTheSource)
{
    startDevice(2);
    LiveConn lc;
    const int media = lc.bindMedia(0);
    // Channel 0 starts, channel 1 is left alone.
    EXPECT_EQ(lc.request(monitorRequest({{8, 1}, {9, 2}})), filterConsumed);
    CFakeSource* source = m_sources->source(0, 0);
    ASSERT_EQ(source->consumers(), 1);
    EXPECT_EQ(m_sources->source(1, 0)->starts.load(), 0);
    // A second start reuses the running helper.
    lc.request(monitorRequest({{8, 1}, {9, 2}}));
    EXPECT_EQ(source->consumers(), 1);
    EXPECT_EQ(source->starts.load(), 1);

    const std::vector<uint8_t> small = pattern(100, 3), big = pattern(70000, 9);
    source->push(makeFrame(small));
    source->push(makeFrame(big));
    std::vector<uint8_t> got = readMediaPayload(media, small.size() + big.size(), 0);
    std::vector<uint8_t> want(small);
    want.insert(want.end(), big.begin(), big.end());
    EXPECT_EQ(got, want);
    // A successful start has no reply.
    EXPECT_TRUE(readSome(lc.main.peer, 100).empty());

    lc.request(monitorRequest({{8, 0}, {9, 2}}));
    EXPECT_EQ(source->consumers(), 0);
    EXPECT_FALSE(source->running());
    EXPECT_TRUE(readSome(lc.main.peer, 100).empty());
}

TEST_F(MonitorFilterTest, RefusedChannelGetsOneRefusalHeaderAndTheOthersGoOn)
{
    startDevice(3);
    deniedRights() = {"Monitor_02"};
    LiveConn lc;
    lc.bindMedia(0);
    lc.bindMedia(1);
    // Channel 1 asks for nothing and is still refused; channel 2 has no link.
    lc.request(monitorRequest({{8, 1}, {9, 2}, {10, 1}}));
    EXPECT_EQ(m_sources->source(0, 0)->consumers(), 1);
    EXPECT_EQ(m_sources->source(1, 0)->consumers(), 0);
    EXPECT_EQ(m_sources->source(2, 0)->consumers(), 0);
    std::vector<uint8_t> reply = readSome(lc.main.peer, 300);
    EXPECT_TRUE(isRefusal(reply)) << reply.size();
}

// A start that cannot be served (no stream for the channel, or a stream
// that does not start) is answered with the refusal, in every layout.
TEST_F(MonitorFilterTest, AStartThatCannotBeServedIsRefused)
{
    startDevice(2);
    m_sources->missing = {1};
    m_sources->source(0, 0)->startResult = false;
    LiveConn lc;
    lc.bindMedia(0);
    lc.bindMedia(1);
    UdpReceiver rx;
    const std::vector<uint8_t> requests[] = {
        monitorRequest({{8, 1}, {9, 2}}),
        monitorRequest({{8, 2}, {9, 1}}),
        monitorRequest({{26, 1}}, udpExtension("127.0.0.1", rx.port, 0, 1, 0)),
        monitorRequest({{26, 8}}, textRequest("1", "0", "1", "tcp")),
    };
    for (const std::vector<uint8_t>& request : requests) {
        EXPECT_EQ(lc.request(request), filterConsumed);
        EXPECT_TRUE(isRefusal(readMessage(lc.main.peer))) << request[26] + 0;
    }
    EXPECT_EQ(m_sources->source(0, 0)->consumers(), 0);
    EXPECT_TRUE(readSome(lc.main.peer, 100).empty());
}

TEST_F(MonitorFilterTest, LayoutSelectionAndUnsupportedModes)
{
    startDevice(1);
    LiveConn lc;
    lc.bindMedia(0);
    tagFilterObject* filter = nullptr;
    for (tagFilterObject* f : lc.main.c->filters)
        if (f->name == "VideoMonitorFilter")
            filter = f;
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->priority, 100);
    EXPECT_EQ(lc.main.c->filters.front(), filter);  // ahead of the command dispatch

    std::vector<uint8_t> other = CoreTest::message(0x12);
    tagMsgHdr m;
    m.data = other.data();
    m.len = static_cast<uint32_t>(other.size());
    EXPECT_EQ(FilterVideoMonitor(filter, &m), filterPass);

    // Unsupported modes are consumed without a reply or a start.
    for (uint8_t mode : {2, 7, 9, 255}) {
        EXPECT_EQ(lc.request(monitorRequest({{8, 1}, {26, mode}})), filterConsumed);
        EXPECT_EQ(m_sources->source(0, 0)->starts.load(), 0) << int(mode);
    }
    EXPECT_TRUE(readSome(lc.main.peer, 100).empty());
}

TEST_F(MonitorFilterTest, PerChannelStreamTypesComeFromTheExtension)
{
    startDevice(3);
    LiveConn lc;
    lc.bindMedia(0);
    lc.bindMedia(1);
    lc.bindMedia(2);
    // Two extension bytes: channel 0 stream 1, channel 1 stream 0; channel 2
    // defaults to stream 0.
    lc.request(monitorRequest({{8, 1}, {9, 1}, {10, 1}}, std::string("\x01\x00", 2)));
    EXPECT_EQ(m_sources->source(0, 1)->consumers(), 1);
    EXPECT_EQ(m_sources->source(1, 0)->consumers(), 1);
    EXPECT_EQ(m_sources->source(2, 0)->consumers(), 1);
    EXPECT_TRUE(readSome(lc.main.peer, 100).empty());

    // Stream types outside the table: refused when asked to act, no slot.
    lc.request(monitorRequest({{8, 1}, {9, 2}, {10, 2}}, std::string("\xFD\x07\x7F", 3)));
    EXPECT_TRUE(isRefusal(readSome(lc.main.peer, 300)));
    lc.request(monitorRequest({{8, 2}, {9, 2}, {10, 2}}, std::string("\xFD\x07\x7F", 3)));
    EXPECT_TRUE(readSome(lc.main.peer, 100).empty());
}

TEST_F(MonitorFilterTest, TextModeReachesChannelsBeyondSixteen)
{
    startDevice(20);
    LiveConn lc;
    lc.bindMedia(17);
    std::vector<uint8_t> all = monitorRequest({});
    for (int i = 0; i < 16; ++i)
        all[8 + i] = 1;
    lc.request(all);
    EXPECT_EQ(m_sources->source(17, 0)->starts.load(), 0);
    lc.request(monitorRequest({{26, 8}}, textRequest("17", "0", "1", "tcp")));
    EXPECT_EQ(m_sources->source(17, 0)->consumers(), 1);
    lc.request(monitorRequest({{26, 8}}, textRequest("17", "0", "0", "tcp")));
    EXPECT_EQ(m_sources->source(17, 0)->consumers(), 0);
}

TEST_F(MonitorFilterTest, TextModeIndexesAreRangeCheckedAndTransportWordsComparedWhole)
{
    startDevice(2);
    LiveConn lc;
    lc.bindMedia(0);
    const char* badChannels[][2] = {{"-1", "0"}, {"2", "0"},  {"99999999999", "0"}, {"1024", "0"},
                                    {"0", "7"},  {"0", "-1"}, {"0", "255"}};
    for (auto& bad : badChannels) {
        lc.request(monitorRequest({{26, 8}}, textRequest(bad[0], bad[1], "1", "tcp")));
        EXPECT_TRUE(isRefusal(readMessage(lc.main.peer))) << bad[0] << "/" << bad[1];
    }
    // A word that is not a number reads 0: channel 0, stream 0.
    lc.request(monitorRequest({{26, 8}}, textRequest("zero", "none", "1", "tcp")));
    EXPECT_EQ(m_sources->source(0, 0)->consumers(), 1);
    lc.request(monitorRequest({{26, 8}}, textRequest("0", "0", "0", "tcp")));
    EXPECT_EQ(m_sources->source(0, 0)->consumers(), 0);

    // "multicast" exactly is not served here; other spellings are TCP.
    lc.request(monitorRequest({{26, 8}}, textRequest("0", "0", "1", "multicast")));
    EXPECT_EQ(m_sources->source(0, 0)->consumers(), 0);
    for (const char* word : {"Multicast", "multi", "multicastX"}) {
        lc.request(monitorRequest({{26, 8}}, textRequest("0", "0", "1", word)));
        EXPECT_EQ(m_sources->source(0, 0)->consumers(), 1) << word;
        lc.request(monitorRequest({{26, 8}}, textRequest("0", "0", "0", word)));
    }
    EXPECT_TRUE(readSome(lc.main.peer, 100).empty());
}

TEST_F(MonitorFilterTest, UdpModeSendsFortyBytePrefixedDatagramsToTheClient)
{
    startDevice(2);
    LiveConn lc;
    lc.bindMedia(1);
    UdpReceiver rx;
    // Extensions of 39 and 41 bytes do nothing.
    lc.request(monitorRequest({{26, 1}}, udpExtension("127.0.0.1", rx.port, 1, 1, 0, 39)));
    lc.request(monitorRequest({{26, 1}}, udpExtension("127.0.0.1", rx.port, 1, 1, 0, 41)));
    EXPECT_EQ(m_sources->source(1, 0)->starts.load(), 0);

    lc.request(monitorRequest({{26, 1}}, udpExtension("127.0.0.1", rx.port, 1, 1, 0)));
    CFakeSource* source = m_sources->source(1, 0);
    ASSERT_EQ(source->consumers(), 1);
    const std::vector<uint8_t> frame = pattern(2500, 5);
    source->push(makeFrame(frame, 'V', 2));
    const size_t sizes[] = {1040, 1040, 540};
    std::vector<uint8_t> payload;
    for (size_t want : sizes) {
        std::vector<uint8_t> d = rx.next();
        ASSERT_EQ(d.size(), want);
        EXPECT_EQ(d[0], 1);
        for (int i = 1; i < 8; ++i)
            EXPECT_EQ(d[i], 0);
        EXPECT_EQ(d[8], 0xBC);
        EXPECT_EQ(readLE32(d.data() + 12), want - 40);
        EXPECT_EQ(d[16], 1);
        EXPECT_EQ(d[8 + 24], 6);  // sub-type 2 + 4
        EXPECT_EQ(d[8 + 26], 1);  // unicast
        payload.insert(payload.end(), d.begin() + 40, d.end());
    }
    EXPECT_EQ(payload, frame);
    EXPECT_TRUE(readSome(lc.main.peer, 100).empty());

    lc.request(monitorRequest({{26, 1}}, udpExtension("127.0.0.1", rx.port, 1, 2, 0)));
    EXPECT_EQ(source->consumers(), 0);
}

TEST_F(MonitorFilterTest, UdpReceiverMustBeTheClientAndIndexesMustFit)
{
    startDevice(2);
    LiveConn lc;
    lc.bindMedia(0);
    UdpReceiver rx;
    const std::string requests[] = {
        udpExtension("192.0.2.9", rx.port, 0, 1, 0),    // somebody else
        udpExtension("127.0.0.1", rx.port, 2, 1, 0),    // no such channel
        udpExtension("127.0.0.1", rx.port, 0, 1, 255),  // no slot for the probe
        udpExtension("127.0.0.1", rx.port, 0, 1, 7),
    };
    for (const std::string& ext : requests) {
        lc.request(monitorRequest({{26, 1}}, ext));
        EXPECT_TRUE(isRefusal(readMessage(lc.main.peer)));
    }
    EXPECT_EQ(m_sources->source(0, 0)->starts.load(), 0);
    // Text mode: the same rule.
    lc.request(monitorRequest({{26, 8}}, textRequest("0", "0", "1", "udp", "192.0.2.9", std::to_string(rx.port))));
    EXPECT_TRUE(isRefusal(readMessage(lc.main.peer)));
    lc.request(monitorRequest({{26, 8}}, textRequest("0", "0", "1", "udp", "127.0.0.1", std::to_string(rx.port))));
    CFakeSource* source = m_sources->source(0, 0);
    ASSERT_EQ(source->consumers(), 1);
    source->push(makeFrame(pattern(10)));
    EXPECT_EQ(rx.next().size(), 50u);
}

TEST_F(MonitorFilterTest, ATransportChangeWhileRunningStopsTheCallbackThatRuns)
{
    startDevice(1);
    LiveConn lc;
    lc.bindMedia(0);
    UdpReceiver rx;
    lc.request(monitorRequest({{8, 1}}));
    CFakeSource* source = m_sources->source(0, 0);
    ASSERT_EQ(source->consumers(), 1);
    // A UDP start of the running helper keeps the TCP stream; its stop
    // ends that stream.
    lc.request(monitorRequest({{26, 1}}, udpExtension("127.0.0.1", rx.port, 0, 1, 0)));
    EXPECT_EQ(source->consumers(), 1);
    lc.request(monitorRequest({{26, 1}}, udpExtension("127.0.0.1", rx.port, 0, 2, 0)));
    EXPECT_EQ(source->consumers(), 0);
    EXPECT_FALSE(source->running());
}

TEST_F(MonitorFilterTest, AMediaLinkBoundAgainCarriesTheNextStream)
{
    startDevice(1);
    LiveConn lc;
    const int first = lc.bindMedia(0);
    lc.request(monitorRequest({{8, 1}}));
    CFakeSource* source = m_sources->source(0, 0);
    source->push(makeFrame(pattern(10)));
    EXPECT_EQ(readMediaPayload(first, 10, 0).size(), 10u);
    lc.request(monitorRequest({{8, 0}}));

    const int second = lc.bindMedia(0);
    lc.request(monitorRequest({{8, 1}}));
    ASSERT_EQ(source->consumers(), 1);
    source->push(makeFrame(pattern(20)));
    EXPECT_EQ(readMediaPayload(second, 20, 0), pattern(20));
}

TEST_F(MonitorFilterTest, DroppingTheConnectionsFiltersStopsEveryStream)
{
    startDevice(2);
    auto lc = std::make_unique<LiveConn>();
    lc->bindMedia(0);
    lc->bindMedia(1);
    lc->request(monitorRequest({{8, 1}, {9, 1}}));
    CFakeSource* a = m_sources->source(0, 0);
    CFakeSource* b = m_sources->source(1, 0);
    ASSERT_EQ(a->consumers() + b->consumers(), 2);
    for (int i = 0; i < 20; ++i) {
        a->push(makeFrame(pattern(5000)));
        b->push(makeFrame(pattern(5000)));
    }
    lc.reset();
    EXPECT_EQ(a->consumers() + b->consumers(), 0);
    EXPECT_FALSE(a->running());
    EXPECT_FALSE(b->running());
}

}  // namespace
}  // namespace LiveTest
}  // namespace DVRIP
}  // namespace Zolva
