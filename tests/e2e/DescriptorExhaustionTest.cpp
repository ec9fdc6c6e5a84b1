// The running program under a flood of idle connections on both protocols,
// far more than its descriptor limit allows: the listeners take connections
// until only the descriptors kept for the rest of the program are left, and
// then rest instead of trying again and again; the rest of the program goes
// on meanwhile (its window grows, which takes a descriptor from the X
// server), and once the flood ends, logins on both protocols succeed and
// the window closes the program. The program raises its soft limit to the
// hard one when it starts.
#include "netframework/SockAcceptor.h"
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
// What the program may use of one processor while its listeners rest.
constexpr double kRestingShare = 0.1;
// Descriptors the listeners leave to the rest of the program.
constexpr long kReserve = std::min<long>(Zolva::NetFramework::CSockAcceptor::kReservedDescriptors, kHardLimit / 4);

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
        E2eTest::SetUp();
        // The flood's sockets live in this process.
        allowAllDescriptors();
    }

    void TearDown() override
    {
        // What the program said, and its crash report: a failure here may
        // come from anywhere in it.
        if (HasFailure() && !m_dir.empty()) {
            std::printf("program's standard error:\n%s\n", readFile(file("stderr.txt")).c_str());
            const std::string report = readFile(file("Vellicor.RPT"));
            if (!report.empty())
                std::printf("crash report:\n%s\n", report.c_str());
        }
        E2eTest::TearDown();
    }

    // True once the pixel of the window is not black: the program painted
    // it (a window's new area shows black until then).
    bool painted(Window w, int x, int y)
    {
        XImage* image = XGetImage(m_xlib, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        const bool lit = XGetPixel(image, 0, 0) != 0;
        XDestroyImage(image);
        return lit;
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
        const pid_t pid = start(script, {}, "Vellicor", file("stderr.txt"));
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
    // The listeners stop where the reserve begins.
    const long listenersShare = limits.first - kReserve;
    ASSERT_TRUE(waitUntil([&] { return openDescriptors(pid) >= listenersShare; }))
        << "the program holds " << openDescriptors(pid) << " descriptors";

    // A wider window needs a larger shared-memory segment, whose descriptor
    // the X server passes to the program: without one left, the window's
    // thread would wait for it for ever, and never paint or close.
    const Window main = waitWindow(kMainTitle);
    XWindowAttributes before{};
    ASSERT_TRUE(XGetWindowAttributes(m_xlib, main, &before));
    // At the screen's left edge, so that the pixel looked at is on screen.
    const int width = std::min(before.width + 100, DisplayWidth(m_xlib, DefaultScreen(m_xlib)) - 10);
    ASSERT_GT(width, before.width);
    XMoveResizeWindow(m_xlib, main, 0, 0, unsigned(width), unsigned(before.height));
    XSync(m_xlib, False);
    EXPECT_TRUE(waitUntil([&] { return painted(main, width - 10, 10); }))
        << "the window was not painted at its new width";

    // A process that tries its listeners again at once uses most of a
    // processor even on a loaded machine; a resting one almost nothing.
    const double usedBefore = processorSeconds(pid);
    const auto begin = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double used = processorSeconds(pid) - usedBefore;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("listeners resting: %.2f s of processor time in %.2f s (%.0f%% of one processor)\n", used, seconds,
                100 * used / seconds);
    EXPECT_LT(used / seconds, kRestingShare);
    const int held = openDescriptors(pid);
    EXPECT_GE(held, listenersShare) << "the descriptors came free during the measure";
    EXPECT_LT(held, limits.first) << "the connections took the descriptors kept for the rest of the program";

    // Once the flood has gone, the listeners take connections again.
    flood.end();
    EXPECT_TRUE(waitUntil([&] { return openDescriptors(pid) < limits.first / 2; }))
        << "the program still holds " << openDescriptors(pid) << " descriptors";
    const std::string client =
        std::string("python3 ") + VL_SOURCE_DIR + "/tests/e2e/login_from.py 127.0.0.2 admin admin 60";
    EXPECT_EQ(system(client.c_str()), 0) << client;

    requestClose(waitWindow(kMainTitle));
    EXPECT_EQ(waitExit(pid), 0) << "the window did not close the program";
}

}  // namespace vl_test_DescriptorExhaustionTest
}  // namespace E2e
