#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/system/CrashReport.h"
#include "platform/system/LocalAddress.h"
#include "tests/support/TestSupport.h"

namespace vl_test_CrashReportTest {

using namespace Zolva::Platform;

namespace {

// Faults of their own, out of the sanitizers' sight so that the processor
// (not a sanitizer report) raises the signal.
__attribute__((noinline, no_sanitize("address", "undefined"))) void writeThroughNull()
{
    *static_cast<volatile int*>(nullptr) = 1;
}

__attribute__((noinline, no_sanitize("undefined"))) void divideByZero()
{
    volatile int seven = 7;
    volatile int zero = 0;
    volatile int r = seven / zero;
    (void)r;
}

__attribute__((noinline)) void illegalInstruction()
{
    __builtin_trap();
}

__attribute__((noinline)) void abortNow()
{
    abort();
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class CrashReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.empty());
        m_report = m_dir + "/prog.RPT";
    }

    // Runs the fault in a child with the report installed; the child's
    // wait status.
    int crashChild(const std::function<void()>& fault, bool exitAfterReport)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            // The earlier handling is the default action, whatever a
            // sanitizer put in place.
            signal(SIGSEGV, SIG_DFL);
            installCrashReport(m_report.c_str());
            setCrashExit(exitAfterReport);
            fault();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }

    Zolva::TestSupport::CTempDir m_tmp{"vl_crash_"};
    const std::string m_dir = m_tmp.path();
    std::string m_report;
};

TEST(CrashReportPath, SitsBesideTheProgram)
{
    const struct {
        const char* program;
        const char* report;
    } cases[] = {
        {"/opt/v/Vellicor", "/opt/v/Vellicor.RPT"},
        {"/opt/v/prog.exe", "/opt/v/prog.RPT"},
        {"/opt/v/prog.longer", "/opt/v/prog.RPT"},
        {"/opt/v/prog.ab", "/opt/v/prog.ab.RPT"},
        {"/opt/v1.2.3/Vellicor", "/opt/v1.2.3/Vellicor.RPT"},
        {"/opt/v/.hidden", "/opt/v/.hidden.RPT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crashReportPath(c.program), c.report) << c.program;
}

TEST_F(CrashReportTest, FaultsEndWithTheirStatusAfterTheReport)
{
    const struct {
        const char* name;
        void (*fault)();
        int signal;
        const char* code;
    } cases[] = {
        {"null write", &writeThroughNull, SIGSEGV, "SEGV_MAPERR"},
        {"division", &divideByZero, SIGFPE, "FPE_INTDIV"},
        {"trap", &illegalInstruction, SIGILL, "ILL_ILLOPN"},
        {"abort", &abortNow, SIGABRT, "SI_TKILL"},
    };
    for (const auto& c : cases) {
        unlink(m_report.c_str());
        const int status = crashChild(c.fault, true);
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << c.name;
        const std::string report = readFile(m_report);
        EXPECT_EQ(report.rfind("//=====", 0), 0u) << c.name;
        EXPECT_NE(report.find("Signal: " + std::to_string(c.signal) + " " + crashSignalName(c.signal)),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find(c.code), std::string::npos) << report;
        EXPECT_NE(report.find("CS:RIP:"), std::string::npos) << report;
        EXPECT_NE(report.find("\nCall stack:\n"), std::string::npos) << report;
    }
}

TEST_F(CrashReportTest, ReportNamesTheFaultingModuleAndStack)
{
    const int status = crashChild(&writeThroughNull, true);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string report = readFile(m_report);
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    // The fault address and at least the test's own frames resolve to the
    // test program, with an offset addr2line can take.
    const size_t fault = report.find("Fault address:  ");
    ASSERT_NE(fault, std::string::npos);
    const std::string faultLine = report.substr(fault, report.find('\n', fault) - fault);
    EXPECT_NE(faultLine.find(exe), std::string::npos) << faultLine;
    EXPECT_NE(report.find("Data address:   0000000000000000"), std::string::npos) << report;
    const size_t stack = report.find("Address           Logical addr");
    ASSERT_NE(stack, std::string::npos);
    size_t lines = 0;
    for (size_t p = report.find(exe, stack); p != std::string::npos; p = report.find(exe, p + 1))
        ++lines;
    EXPECT_GE(lines, 2u) << report;

    // addr2line, which nobody here wrote, puts the first stack offset in
    // the function that faulted.
    const size_t first = report.find('\n', stack) + 1;
    const std::string offset = report.substr(first + 18 + 3, 16);
    const std::string cmd = "addr2line -f -C -e '" + std::string(exe) + "' 0x" + offset + " > '" + m_dir + "/fn'";
    if (system("command -v addr2line >/dev/null 2>&1") == 0 && system(cmd.c_str()) == 0) {
        EXPECT_NE(readFile(m_dir + "/fn").find("writeThroughNull"), std::string::npos) << offset;
    }
}

TEST_F(CrashReportTest, SecondCrashIsAppended)
{
    crashChild(&writeThroughNull, true);
    crashChild(&abortNow, true);
    const std::string report = readFile(m_report);
    const size_t first = report.find("//=====");
    const size_t second = report.find("//=====", first + 1);
    ASSERT_NE(second, std::string::npos) << report;
    EXPECT_NE(report.find("SIGSEGV"), std::string::npos);
    EXPECT_GT(report.find("SIGABRT"), second);
}

TEST_F(CrashReportTest, FaultOnAnotherThreadIsReportedFromThatThread)
{
    const int status = crashChild(
        [] {
            std::thread worker(&writeThroughNull);
            worker.join();
        },
        true);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
    const std::string report = readFile(m_report);
    // The faulting thread is not the process's first one.
    const size_t p = report.find("Process: ");
    ASSERT_NE(p, std::string::npos);
    int pid = 0, tid = 0;
    ASSERT_EQ(sscanf(report.c_str() + p, "Process: %d  thread: %d", &pid, &tid), 2) << report;
    EXPECT_NE(pid, tid);
}

TEST_F(CrashReportTest, BeforeExitModeTheFaultGoesOnToTheEarlierHandling)
{
    const int status = crashChild(&writeThroughNull, false);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the default action ended the child";
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_NE(readFile(m_report).find("SIGSEGV"), std::string::npos);
}

TEST_F(CrashReportTest, SignalSentFromOutsideIsReportedToo)
{
    const int status = crashChild([] { kill(getpid(), SIGBUS); }, true);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGBUS);
    const std::string report = readFile(m_report);
    EXPECT_NE(report.find("SIGBUS  code 0 SI_USER"), std::string::npos) << report;
    EXPECT_EQ(report.find("Data address"), std::string::npos) << "no data address for a sent signal";
}

TEST_F(CrashReportTest, UnwritableReportStillEndsTheProcess)
{
    m_report = m_dir + "/no/such/folder/prog.RPT";
    const int status = crashChild(&writeThroughNull, true);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
}

TEST(LocalAddress, ListsDottedNonLoopbackAddresses)
{
    for (const std::string& a : localIPv4Addresses()) {
        unsigned b[4];
        char tail;
        EXPECT_EQ(sscanf(a.c_str(), "%u.%u.%u.%u%c", &b[0], &b[1], &b[2], &b[3], &tail), 4) << a;
        EXPECT_NE(b[0], 127u) << a;
    }
}

} // namespace

} // namespace vl_test_CrashReportTest
