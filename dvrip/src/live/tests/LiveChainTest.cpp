// The live view over the real capture chain in process, under a private
// Xvfb showing a known colour: the multicast stream of a channel and a
// snapshot feed that stops itself from the encoder thread's callback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "app/capture/CaptureFactories.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "platform/capture/DesktopTypes.h"  // before the capture fixture, which uses it
#include "app/capture/tests/CaptureFixture.h"
#include "dvrip/src/live/MCastCaptureHelper.h"
#include "dvrip/src/live/SnapCaptureHelper.h"
#include "dvrip/src/tests/LiveViewTestSupport.h"
#include "platform/capture/tests/TestDisplay.h"
#include "platform/h264_enc/tests/MediaTools.h"

namespace Zolva {
namespace DVRIP {
namespace LiveTest {
namespace vl_test_LiveChainTest {

constexpr const char* kGroup = "239.255.42.42";

// Capture or encoder threads of this process.
bool captureRunning()
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(entry.path() / "comm");
        std::string name;
        std::getline(in, name);
        if (name == "WinCapThread" || name == "SoftVideoEncoder")
            return true;
    }
    return false;
}

// H.264 bodies of whole ZVAV frames in a byte stream, from the first key
// frame on.
std::vector<uint8_t> h264FromZvav(const std::vector<uint8_t>& bytes, size_t& frames)
{
    std::vector<uint8_t> out;
    frames = 0;
    bool key = false;
    for (size_t at = 0; at + 24 <= bytes.size();) {
        if (std::memcmp(bytes.data() + at, "ZVAV", 4) != 0) {
            ++at;
            continue;
        }
        const uint32_t total = readLE32(bytes.data() + at + 12);
        if (total < 32 || at + total > bytes.size())
            break;
        CaptureTest::ZvavFrame f = CaptureTest::parseZvav(bytes.data() + at, total);
        if (f.ok) {
            key = key || f.type == 0xFD;
            if (key) {
                out.insert(out.end(), f.body.begin(), f.body.end());
                ++frames;
            }
        }
        at += total;
    }
    return out;
}

class LiveChainTest : public ::testing::Test {
protected:
    // Two channels, the task on channel 1 (the whole screen, 10 per second)
    // and multicast to the group from `basePort`.
    void startDevice(uint16_t basePort)
    {
        m_server = std::make_unique<VlTest::CTestXServer>("320x240x24");
        ASSERT_TRUE(m_server->ok());
        setenv("DISPLAY", m_server->display().c_str(), 1);
        ASSERT_TRUE(m_server->solid("red"));
        CoreTest::initLocalDevice(m_dir, 2);
        Json::Value tables(Json::objectValue);
        tables["DVRIP"]["MCASTAddress"] = kGroup;
        tables["DVRIP"]["MCASTPort"] = basePort;
        tables["DVRIP"]["MCASTEnable"] = true;
        tables["DevVideoIn"][0] = Json::Value();
        tables["DevVideoIn"][1]["Enable"] = true;
        tables["DevVideoIn"][1]["Screen"] = 0;
        tables["DevVideoIn"][1]["Framerate"] = 10;
        m_dir.write("config1", Utils::jsonWriteStyled(tables));
        ASSERT_TRUE(LocalTest::loadDeviceConfig(m_dir.path));
        Local::setLiveStreamParserMaker(&CaptureTest::CWholeBufferParser::make);
        Device::initDeviceVideoCaptureFactory();
        Device::initSoftVideoEncoderFactory();
        Local::initMediaRealStreamFactory();
    }

    CoreTest::TempWorkDir m_dir;
    std::unique_ptr<VlTest::CTestXServer> m_server;
};

TEST_F(LiveChainTest, MulticastGoesToTheGroupOnBasePortPlusChannel)
{
    // A receiver joined to the group on the loopback interface, on a free
    // port that becomes base port + 1.
    const int rx = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ASSERT_EQ(::bind(rx, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    socklen_t len = sizeof local;
    ::getsockname(rx, reinterpret_cast<sockaddr*>(&local), &len);
    const uint16_t port = ntohs(local.sin_port);
    ip_mreq join{};
    ::inet_pton(AF_INET, kGroup, &join.imr_multiaddr);
    join.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::setsockopt(rx, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join), 0);
    int big = 4 << 20;
    ::setsockopt(rx, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    startDevice(static_cast<uint16_t>(port - 1));

    NetFramework::CSockDgram sender;
    sender.Attach(::socket(AF_INET, SOCK_DGRAM, 0));
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::setsockopt(sender.GetHandle(), IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback), 0);

    EXPECT_FALSE(captureRunning());
    auto helper = std::make_unique<CMCastCaptureHelper>(&sender, 1, 0);
    ASSERT_TRUE(helper->startMcast());
    std::vector<uint8_t> stream;
    size_t frames = 0;
    std::vector<uint8_t> h264;
    for (int i = 0; i < 5000 && frames < 12; ++i) {
        pollfd p{rx, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 30000), 0) << "no datagram";
        uint8_t d[2048];
        const ssize_t n = ::recv(rx, d, sizeof d, 0);
        ASSERT_GT(n, 40);
        ASSERT_LE(n, 1040);
        EXPECT_EQ(d[0], 1);
        EXPECT_EQ(d[8], 0xBC);
        EXPECT_EQ(readLE32(d + 12), uint32_t(n - 40));
        EXPECT_EQ(d[16], 1);
        EXPECT_EQ(d[8 + 26], 2);
        stream.insert(stream.end(), d + 40, d + n);
        h264 = h264FromZvav(stream, frames);
    }
    helper.reset();
    EXPECT_TRUE(VlTest::waitFor([] { return !captureRunning(); }, std::chrono::seconds(60)));
    ::close(rx);

    VlTest::CTempDir dir;
    ASSERT_TRUE(VlTest::writeFile(dir.file("mcast.h264"), h264));
    VlTest::ProbeResult probe = VlTest::probeH264(dir.file("mcast.h264"));
    EXPECT_EQ(probe.stream["width"], "320");
    EXPECT_EQ(probe.stream["height"], "240");
    const std::vector<uint8_t> rgb = VlTest::decodeH264ToRgb(dir.file("mcast.h264"), dir.file("mcast.rgb"));
    ASSERT_GE(rgb.size(), size_t(320) * 240 * 3);
    const size_t middle = rgb.size() - 320 * 240 * 3 / 2;
    EXPECT_NEAR(rgb[middle], 255, 24);
    EXPECT_NEAR(rgb[middle + 1], 0, 24);
    EXPECT_NEAR(rgb[middle + 2], 0, 24);
}

// The encoder thread delivers the picture; the feed's stop, which ends that
// very thread, happens elsewhere.
TEST_F(LiveChainTest, ASnapshotStopsTheCaptureByItselfAfterOnePicture)
{
    startDevice(36666);
    CLiveRightsFactory clients;
    auto lc = std::make_unique<LiveConn>();
    std::string ext(40, '\0');
    ext[0] = 1;  // channel 1
    ext[24] = 1;
    for (int round = 0; round < 3; ++round) {
        lc->request(monitorRequest({{8, 1}, {28, 10}}, ext));
        size_t bytes = 0;
        for (;;) {
            std::vector<uint8_t> m = readMessage(lc->main.peer, 60000);
            ASSERT_FALSE(m.empty()) << "round " << round;
            ASSERT_EQ(m[0], 0xBC);
            if (m[28] == 10)
                break;
            bytes += m.size() - kDvripHeaderSize;
        }
        EXPECT_GT(bytes, 0u);
        // The helper notes its own end after the capture has stopped: wait for both.
        EXPECT_TRUE(VlTest::waitFor([] { return !captureRunning(); }, std::chrono::seconds(60))) << "round " << round;
        EXPECT_TRUE(VlTest::waitFor([&] { return !lc->helper()->snapHelper()->isStarted(1); },
                                    std::chrono::seconds(60))) << "round " << round;
    }
    lc.reset();
}

}  // namespace
}  // namespace LiveTest
}  // namespace DVRIP
}  // namespace Zolva
