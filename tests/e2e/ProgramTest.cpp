// The device program and its launcher as a user runs them: first start in an
// empty folder, a second start, closing, a fault, and the launcher keeping
// the program up.
#include "tests/e2e/E2eFixture.h"

namespace E2e {
namespace vl_test_ProgramTest {

constexpr const char* kMainTitle = "Quorvane";
constexpr const char* kWarnTitle = "CSoftRunWarn";

class ProgramTest : public E2eTest {
protected:
    // Started and showing its main window.
    pid_t startProgram(const std::vector<std::string>& extra = {})
    {
        const pid_t pid = start(file("Vellicor"), extra);
        EXPECT_NE(waitWindow(kMainTitle), 0u) << "the main window did not show";
        return pid;
    }
};

TEST_F(ProgramTest, FirstStartWritesTheDefaultsAndClosingEndsWithZero)
{
    const pid_t pid = startProgram();
    ASSERT_TRUE(running(pid));
    EXPECT_TRUE(waitUntil([] { return tcpListening(kRpcPort); })) << "JSON-RPC";
    EXPECT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort); })) << "DVRIP TCP";
    EXPECT_TRUE(waitUntil([] { return udpBound(kDvripUdpPort); })) << "DVRIP UDP";

    Json::Value tables = config();
    for (const char* name : {"DVRIP", "VideoStandard", "Language", "VideoIn", "Service"})
        EXPECT_TRUE(tables.isMember(name)) << name;
    EXPECT_EQ(tables["DVRIP"]["TCPPort"], Json::Value(37777));
    EXPECT_EQ(tables["DVRIP"]["RegisterServer"]["Servers"][0]["Address"], Json::Value("127.0.0.1"));
    EXPECT_EQ(tables["VideoIn"].size(), 8u);
    EXPECT_EQ(tables["Service"]["Name"], Json::Value("admin"));
    struct stat st;
    ASSERT_EQ(stat(file("config1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The default account logs in over JSON-RPC (an independent Python
    // client) and reads back the tables written; the stored password form
    // never leaves the device.
    std::ofstream(file("expected.json")) << readFile(file("config1"));
    const std::string client = std::string("python3 ") + VL_SOURCE_DIR + "/rpcserver/host/tests/rpc_host_client.py" +
                               " --port 5000 --case dvrip --user admin --password admin --expect '" +
                               file("expected.json") + "' --secret '" + tables["Service"]["Password"].asString() +
                               "'";
    EXPECT_EQ(system(client.c_str()), 0) << client;
    // Its video input and media-file search answer that account.
    const std::string services = std::string("python3 ") + VL_SOURCE_DIR + "/rpcserver/host/tests/rpc_host_client.py" +
                                 " --port 5000 --case services --user admin --password admin";
    EXPECT_EQ(system(services.c_str()), 0) << services;
    // And over DVRIP.
    const std::string dvrip = std::string("python3 ") + VL_SOURCE_DIR + "/tests/e2e/dvrip_login.py 37777 admin admin";
    EXPECT_EQ(system(dvrip.c_str()), 0) << dvrip;
    // Last, as it changes the account: the password stays masked, a change
    // over JSON-RPC is stored and the next login takes the new one.
    const std::string account = std::string("python3 ") + VL_SOURCE_DIR +
                                "/rpcserver/manager/tests/manager_client.py --port 5000 --case account" +
                                " --user admin --password admin --expect '" + file("expected.json") +
                                "' --secret '" + tables["Service"]["Password"].asString() + "'";
    EXPECT_EQ(system(account.c_str()), 0) << account;

    requestClose(waitWindow(kMainTitle));
    EXPECT_EQ(waitExit(pid), 0);
    EXPECT_FALSE(tcpListening(kRpcPort));
    EXPECT_FALSE(tcpListening(kDvripTcpPort));
}

TEST_F(ProgramTest, TakenJsonRpcPortLeavesTheRestRunning)
{
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kRpcPort);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(holder, 4), 0);
    const pid_t pid = startProgram();
    EXPECT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort); }));
    EXPECT_TRUE(running(pid));
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid), 0);
    close(holder);
}

TEST_F(ProgramTest, StopRequestEndsLikeClosing)
{
    const pid_t pid = startProgram();
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid), 0);
}

TEST_F(ProgramTest, SecondInstanceShowsTheWarningAndEndsWithOne)
{
    const pid_t first = startProgram();
    const std::string before = readFile(file("config1"));
    const pid_t second = start(file("Vellicor"), {}, "Vellicor", file("second.err"));
    const Window warning = waitWindow(kWarnTitle);
    ASSERT_NE(warning, 0u) << "the already-running dialog did not show";
    EXPECT_EQ(windows(kMainTitle).size(), 1u) << "the second start shows no main window";
    EXPECT_TRUE(listeningPorts(second).empty()) << "the second start opens no port";
    EXPECT_TRUE(waitUntil([&] { return !listeningPorts(first).empty(); })) << "the check sees the first one's ports";
    // The dialog's one button, "我知道了", spans its bottom.
    ASSERT_TRUE(click(warning, 175, 185));
    EXPECT_EQ(waitExit(second), 1);
    EXPECT_NE(readFile(file("second.err")).find("already running"), std::string::npos) << "one line says why";
    EXPECT_TRUE(running(first));
    EXPECT_EQ(readFile(file("config1")), before);

    // Ended otherwise (here: a stop request), the second start ends with 0.
    const pid_t third = start(file("Vellicor"));
    ASSERT_NE(waitWindow(kWarnTitle), 0u);
    kill(third, SIGKILL);
    EXPECT_EQ(waitExit(third), 1000 + SIGKILL);
    EXPECT_TRUE(running(first));
}

TEST_F(ProgramTest, FaultWritesTheReportAndEndsWithTheSignalStatus)
{
    const pid_t pid = startProgram({"VELLICOR_TEST_FAULT=1"});
    kill(pid, SIGUSR2);
    EXPECT_EQ(waitExit(pid), 128 + SIGSEGV);
    const std::string report = readFile(file("Vellicor.RPT"));
    EXPECT_EQ(report.rfind("//=====", 0), 0u) << report;
    EXPECT_NE(report.find("Signal: 11 SIGSEGV  code 1 SEGV_MAPERR"), std::string::npos) << report;
    EXPECT_NE(report.find("Data address:   0000000000000000"), std::string::npos) << report;
    EXPECT_NE(report.find(file("Vellicor")), std::string::npos) << "frames of the program itself\n" << report;

    // Without the test switch the trigger does nothing of the kind.
    const pid_t plain = startProgram();
    kill(plain, SIGUSR2);
    EXPECT_EQ(waitExit(plain), 1000 + SIGUSR2);
    EXPECT_EQ(readFile(file("Vellicor.RPT")), report) << "no second report";
}

TEST_F(ProgramTest, LauncherRestartsTheProgramUntilItEndsNormally)
{
    const pid_t guard = start(kGuard, {"VELLICOR_TEST_FAULT=1"}, "VellicorGuard");
    ASSERT_NE(waitWindow(kMainTitle), 0u);
    std::vector<pid_t> children = childrenOf(guard);
    ASSERT_EQ(children.size(), 1u);
    const pid_t first = children.front();

    // Killed outright: its marker must not block the next start.
    kill(first, SIGKILL);
    pid_t second = 0;
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<pid_t> now = childrenOf(guard);
        second = now.size() == 1 && now.front() != first ? now.front() : 0;
        return second != 0 && !windows(kMainTitle, second).empty();
    })) << "not restarted after SIGKILL";
    EXPECT_TRUE(windows(kWarnTitle).empty()) << "the stale marker blocked the restart";

    // A fault: non-zero status, restarted again.
    kill(second, SIGUSR2);
    pid_t third = 0;
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<pid_t> now = childrenOf(guard);
        third = now.size() == 1 && now.front() != second && now.front() != first ? now.front() : 0;
        return third != 0 && !windows(kMainTitle, third).empty();
    })) << "not restarted after a fault";
    EXPECT_NE(readFile(file("Vellicor.RPT")).find("SIGSEGV"), std::string::npos);

    // A second launcher is refused at once.
    const pid_t other = start(kGuard, {}, "VellicorGuard");
    EXPECT_EQ(waitExit(other), 255);

    // Closed by the user: status 0, and the launcher ends with 1.
    const std::vector<Window> shown = windows(kMainTitle, third);
    ASSERT_EQ(shown.size(), 1u);
    requestClose(shown.front());
    EXPECT_EQ(waitExit(guard), 1);
    EXPECT_TRUE(childrenOf(guard).empty());
}

} // namespace
} // namespace E2e
