// Connections that never log in, against the running program: thousands of
// them from one address and more from addresses within their bound leave
// the logins of another address answered and the program's memory small;
// a DVRIP connection that does not log in is closed at its time-out.
#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/IdleClients.h"

namespace E2e {
namespace vl_test_IdleConnectionsTest {

constexpr const char* kMainTitle = "Quorvane";
// What an answer may take before the check calls it a hang.
constexpr int kLoginHangLimitSeconds = 10;

long residentKb(pid_t pid)
{
    std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

class IdleConnectionsTest : public E2eTest {
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        // Thousands of sockets in this process.
        allowAllDescriptors();
    }

    pid_t startProgram()
    {
        const pid_t pid = start(file("Vellicor"), {});
        EXPECT_NE(waitWindow(kMainTitle), 0u) << "the main window did not show";
        EXPECT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort) && tcpListening(kRpcPort); }));
        return pid;
    }

    void stopProgram(pid_t pid)
    {
        requestClose(waitWindow(kMainTitle));
        EXPECT_EQ(waitExit(pid), 0);
    }

    static std::string spread(int block, int i)
    {
        // 50 connections an address: within what one may hold without a login.
        return "127." + std::to_string(block) + "." + std::to_string(i / 50 / 250) + "." +
               std::to_string(1 + i / 50 % 250);
    }
};

TEST_F(IdleConnectionsTest, ThousandsWithoutLoginLeaveOtherLoginsAndMemoryAlone)
{
    // Login time-outs far beyond the test: whatever its pace, the kept
    // connections stay.
    Json::Value tables;
    tables["DVRIP"]["TCPPort"] = kDvripTcpPort;
    tables["DVRIP"]["UDPPort"] = kDvripUdpPort;
    tables["DVRIP"]["MaxConnections"] = 10;
    tables["DVRIP"]["LoginTimeout"] = 3600;
    tables["_RPCServer_"]["LoginTimeout"] = 3600;
    std::ofstream(file("config1")) << tables.toStyledString();
    const pid_t pid = startProgram();
    const int fdsBefore = openDescriptors(pid);
    const long kbBefore = residentKb(pid);
    ASSERT_GT(kbBefore, 0);

    // In batches that the listen queue holds: a burst beyond it loses
    // connections in the kernel, and a client that never sends does not
    // learn of it. That is no matter of the program's.
    constexpr int kBatch = 200;
    // One address far beyond its bound: its oldest are closed in turn.
    IdleClients flood;
    for (int opened = kBatch; opened <= 4000; opened += kBatch) {
        ASSERT_TRUE(flood.open(kDvripTcpPort, kBatch, [](int) { return std::string("127.0.0.1"); }));
        ASSERT_TRUE(waitUntil([&] { return flood.closedByPeer() >= opened - 64; }))
            << flood.closedByPeer() << " of " << opened << " closed";
    }
    // Addresses within their bound, on both protocols: all kept.
    IdleClients kept;
    int keptOpened = 0;
    for (int port : {kDvripTcpPort, kRpcPort}) {
        for (int i = 0; i < 1000; i += kBatch) {
            ASSERT_TRUE(kept.open(port, kBatch, [&](int k) { return spread(port == kRpcPort ? 2 : 1, i + k); }));
            keptOpened += kBatch;
            ASSERT_TRUE(waitUntil([&] { return openDescriptors(pid) >= fdsBefore + keptOpened; }))
                << "the program holds " << openDescriptors(pid) - fdsBefore << " more descriptors";
        }
    }

    // Logins from another address answer before the hang limit.
    const std::string client = std::string("python3 ") + VL_SOURCE_DIR + "/tests/e2e/login_from.py 127.0.0.2 " +
                               "admin admin " + std::to_string(kLoginHangLimitSeconds);
    EXPECT_EQ(system(client.c_str()), 0) << client;

    const long grownKb = residentKb(pid) - kbBefore;
    EXPECT_LT(grownKb, 64 * 1024) << "resident memory grew by " << grownKb << " KB";
    EXPECT_EQ(kept.closedByPeer(), 0);
    stopProgram(pid);
}

TEST_F(IdleConnectionsTest, DvripConnectionWithoutLoginEndsAtTheLoginTimeOut)
{
    Json::Value tables;
    tables["DVRIP"]["TCPPort"] = kDvripTcpPort;
    tables["DVRIP"]["UDPPort"] = kDvripUdpPort;
    tables["DVRIP"]["MaxConnections"] = 10;
    tables["DVRIP"]["LoginTimeout"] = 2;
    std::ofstream(file("config1")) << tables.toStyledString();
    const pid_t pid = startProgram();

    IdleClients idle;
    ASSERT_TRUE(idle.open(kDvripTcpPort, 1, [](int) { return std::string("127.0.0.3"); }));
    EXPECT_TRUE(waitUntil([&] { return idle.closedByPeer() == 1; })) << "left open past its login time-out";
    stopProgram(pid);
}

}  // namespace
}  // namespace E2e
