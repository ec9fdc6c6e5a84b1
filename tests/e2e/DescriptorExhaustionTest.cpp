// The running program out of descriptors: a flood of idle connections on
// both protocols takes every descriptor its limit allows, and while it
// lasts the program rests instead of trying its listeners again and again;
// once the flood ends, logins on both protocols succeed. The program raises
// its soft limit to the hard one when it starts.
#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/IdleClients.h"

namespace E2e {
namespace vl_test_DescriptorExhaustionTest {

constexpr const char* kMainTitle = "Quorvane";
// The limits the program is started with: it raises the soft one itself.
constexpr int kSoftLimit = 128;
constexpr int kHardLimit = 256;
// Idle connections per address and port: within what an address may hold
// without a login on either protocol, and together far beyond the limit.
constexpr int kPerAddress = 60;
constexpr int kAddresses = 8;
// What the program may use of one processor while its descriptors are out.
constexpr double kRestingShare = 0.1;

// Processor time the process has used, user and system, in seconds.
double processorSeconds(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    // After the name: the state is field 3, utime field 14, stime field 15.
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i >= 14)
            ticks += std::stoull(field);
    }
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// The soft and hard limits of the process's "Max open files"; -1 when
// unknown.
std::pair<long, long> descriptorLimits(pid_t pid)
{
    std::istringstream lines(readFile("/proc/" + std::to_string(pid) + "/limits"));
    std::string line;
    while (std::getline(lines, line)) {
        long soft = -1;
        long hard = -1;
        if (line.rfind("Max open files", 0) == 0 && std::sscanf(line.c_str() + 14, "%ld %ld", &soft, &hard) == 2)
            return {soft, hard};
    }
    return {-1, -1};
}

class DescriptorExhaustionTest : public E2eTest {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        // A sanitized program cannot live without descriptors: UBSan checks
        // the type of the object behind a call, and when its small cache
        // does not know the type it reads the vtable through a pipe; with
        // no pipe to be had it takes a sound object for a wrong one and ends
        // the process. The release build runs this test.
        GTEST_SKIP() << "a sanitized program ends at its first type check without descriptors";
#endif
        E2eTest::SetUp();
        // The flood's sockets live in this process.
        allowAllDescriptors();
    }

    // The program under descriptor limits of its own, through a shell that
    // sets them and then becomes the program (same process, same name).
    pid_t startLimited()
    {
        const std::string script = file("limited.sh");
        std::ofstream(script) << "#!/bin/bash\n"
                              << "ulimit -n " << kHardLimit << " && ulimit -S -n " << kSoftLimit
                              << " && exec -a Vellicor ./Vellicor\n";
        chmod(script.c_str(), 0755);
        const pid_t pid = start(script, {}, "Vellicor");
        EXPECT_NE(waitWindow(kMainTitle), 0u) << "the main window did not show";
        EXPECT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort) && tcpListening(kRpcPort); }));
        return pid;
    }
};

TEST_F(DescriptorExhaustionTest, ProgramRestsWhileOutOfDescriptorsAndServesLoginsAfterwards)
{
    // Login time-outs far beyond the test: the flood stays until it ends.
    Json::Value tables;
    tables["DVRIP"]["TCPPort"] = kDvripTcpPort;
    tables["DVRIP"]["UDPPort"] = kDvripUdpPort;
    tables["DVRIP"]["MaxConnections"] = 10;
    tables["DVRIP"]["LoginTimeout"] = 3600;
    tables["_RPCServer_"]["LoginTimeout"] = 3600;
    std::ofstream(file("config1")) << tables.toStyledString();
    const pid_t pid = startLimited();
    const std::pair<long, long> limits = descriptorLimits(pid);
    EXPECT_EQ(limits.first, kHardLimit) << "the soft limit was not raised";
    EXPECT_EQ(limits.second, kHardLimit);

    IdleClients flood;
    for (int a = 1; a <= kAddresses; ++a) {
        const std::string source = "127.0.3." + std::to_string(a);
        ASSERT_TRUE(flood.open(kDvripTcpPort, kPerAddress, [&](int) { return source; }));
        ASSERT_TRUE(flood.open(kRpcPort, kPerAddress, [&](int) { return source; }));
    }
    ASSERT_TRUE(waitUntil([&] { return openDescriptors(pid) >= limits.first; }))
        << "the program holds " << openDescriptors(pid) << " descriptors";

    // A process that tries its listeners again at once uses most of a
    // processor even on a loaded machine; a resting one almost nothing.
    const double usedBefore = processorSeconds(pid);
    const auto begin = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double used = processorSeconds(pid) - usedBefore;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("out of descriptors: %.2f s of processor time in %.2f s (%.0f%% of one processor)\n", used, seconds,
                100 * used / seconds);
    EXPECT_LT(used / seconds, kRestingShare);
    EXPECT_GE(openDescriptors(pid), limits.first) << "the descriptors came free during the measure";

    // Once the flood has gone, the listeners take connections again.
    flood.end();
    EXPECT_TRUE(waitUntil([&] { return openDescriptors(pid) < limits.first / 2; }))
        << "the program still holds " << openDescriptors(pid) << " descriptors";
    const std::string client =
        std::string("python3 ") + VL_SOURCE_DIR + "/tests/e2e/login_from.py 127.0.0.2 admin admin 60";
    EXPECT_EQ(system(client.c_str()), 0) << client;

    requestClose(waitWindow(kMainTitle));
    EXPECT_EQ(waitExit(pid), 0);
}

}  // namespace vl_test_DescriptorExhaustionTest
}  // namespace E2e
