// The live road from outside: a recorder logs in over DVRIP, binds a media
// sub-connection, starts channel 0 and receives the capture task's H.264 in
// ZVAV frames; refused starts, a snapshot and the UDP stream. The client is
// the independent Python client beside this file; ffprobe and ffmpeg judge
// the media.
#include "tests/e2e/E2eFixture.h"

namespace E2e {
namespace vl_test_LiveViewTest {

constexpr const char* kUser = "viewer";
constexpr const char* kPassword = "Live2Day";
// An odd screen: the capture rounds the width up to a multiple of 4 and
// the height to a multiple of 2.
constexpr int kScreenWidth = 1010;
constexpr int kScreenHeight = 565;
constexpr int kPictureWidth = 1012;
constexpr int kPictureHeight = 566;
constexpr int kRate = 10;
// Logged-in users, and viewers of one channel.
constexpr int kMaxConnections = 12;

int freePort(int type)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// The stored form of a password: each byte XORed with its position.
std::string storedPassword(const std::string& plain)
{
    std::string out(plain);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ char(i));
    return out;
}

class LiveViewTest : public E2eTest {
protected:
    std::string screenGeometry() const override
    {
        return std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    }

    // One local channel, a known account, DVRIP on free ports and one
    // capture task of the whole screen at 10 frames per second; started
    // and showing the known picture above everything else.
    void startDevice()
    {
        m_port = freePort(SOCK_STREAM);
        Json::Value tables(Json::objectValue);
        tables["Service"]["Name"] = kUser;
        tables["Service"]["Password"] = storedPassword(kPassword);
        tables["DVRIP"]["TCPPort"] = m_port;
        tables["DVRIP"]["UDPPort"] = freePort(SOCK_DGRAM);
        tables["DVRIP"]["MaxConnections"] = kMaxConnections;
        Json::Value task(Json::objectValue);
        task["Enable"] = true;
        task["Screen"] = 0;
        task["Framerate"] = kRate;
        tables["DevVideoIn"][0] = task;
        std::ofstream(file("config1")) << tables.toStyledString();
        std::ofstream(file("ProductDefinition.ini")) << "[InputChannel]\r\nMaxLocalChannel=1\r\nMaxNetChannel=0\r\n";

        m_pid = start(file("Vellicor"));
        ASSERT_NE(waitWindow("Quorvane"), 0u);
        ASSERT_TRUE(waitUntil([this] { return tcpListening(m_port); })) << "DVRIP on " << m_port;
        // Red left half, blue right half, mapped last and so on top.
        m_client = std::make_unique<VlTest::CTestClient>(m_x->display());
        ASSERT_TRUE(m_client->ok());
        m_client->createWindow(0, 0, kScreenWidth / 2, kScreenHeight, 0xFF0000, "left", 0);
        m_client->createWindow(kScreenWidth / 2, 0, kScreenWidth - kScreenWidth / 2, kScreenHeight, 0x0000FF,
                               "right", 0);
    }

    // The Python client with these arguments after the mode and account.
    int runClient(const std::string& mode, const std::string& args)
    {
        const std::string cmd = std::string("python3 ") + VL_SOURCE_DIR + "/tests/e2e/dvrip_live.py " + mode + " " +
                                std::to_string(m_port) + " " + kUser + " " + kPassword + " " + args;
        const int rc = system(cmd.c_str());
        EXPECT_EQ(rc, 0) << cmd;
        return rc;
    }

    // Names of the program's threads.
    std::vector<std::string> threads()
    {
        std::vector<std::string> names;
        const std::string dir = "/proc/" + std::to_string(m_pid) + "/task";
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            std::string name = readFile(entry.path().string() + "/comm");
            while (!name.empty() && name.back() == '\n')
                name.pop_back();
            names.push_back(name);
        }
        return names;
    }

    bool captureRunning()
    {
        for (const std::string& name : threads())
            if (name == "WinCapThread" || name == "SoftVideoEncoder")
                return true;
        return false;
    }

    void TearDown() override
    {
        // Its connection goes before the X server does.
        m_client.reset();
        E2eTest::TearDown();
    }

    void stopDevice()
    {
        requestClose(waitWindow("Quorvane"));
        EXPECT_EQ(waitExit(m_pid), 0);
    }

    int m_port = 0;
    pid_t m_pid = -1;
    std::unique_ptr<VlTest::CTestClient> m_client;
};

TEST_F(LiveViewTest, RecorderReceivesTheCaptureTaskAsH264AndTheCaptureStopsWhenItLeaves)
{
    startDevice();
    EXPECT_FALSE(captureRunning());
    runClient("live", "4 '" + m_dir + "' " + std::to_string(kPictureWidth) + " " + std::to_string(kPictureHeight) +
                          " " + std::to_string(kRate) + " " + std::to_string(m_pid));
    EXPECT_TRUE(waitUntil([this] { return !captureRunning(); }));
    stopDevice();
}

TEST_F(LiveViewTest, RefusedStartSnapshotAndUdpStream)
{
    startDevice();
    runClient("other", "'" + m_dir + "' " + std::to_string(kPictureWidth) + " " + std::to_string(kPictureHeight) +
                           " " + std::to_string(m_pid));
    EXPECT_TRUE(waitUntil([this] { return !captureRunning(); }));
    stopDevice();
}

// As many viewers as the connection limit all receive the channel; one more
// viewer of it is refused rather than left without frames.
TEST_F(LiveViewTest, EveryViewerUpToTheLimitReceivesTheChannelAndOneMoreIsRefused)
{
    startDevice();
    runClient("many", std::to_string(kMaxConnections));
    EXPECT_TRUE(waitUntil([this] { return !captureRunning(); }));
    stopDevice();
}

} // namespace
} // namespace E2e
