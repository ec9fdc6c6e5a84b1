#include "tests/main/CaseRunner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/main/HangWatchdog.h"

extern char** environ;

namespace VlTest {

namespace {

using Clock = std::chrono::steady_clock;

// A child runs exactly the case its filter names, whatever part of the
// cases a shard of the parent's run holds.
const char* const kShardVariables[] = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"};

bool isShardVariable(const char* entry)
{
    for (const char* name : kShardVariables) {
        const size_t n = std::strlen(name);
        if (std::strncmp(entry, name, n) == 0 && entry[n] == '=')
            return true;
    }
    return false;
}

// How a child ended, in words; empty when it passed.
std::string failureOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? std::string() : "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char* name = strsignal(sig);
        return "killed by signal " + std::to_string(sig) + " (" + (name != nullptr ? name : "?") + ")";
    }
    return "ended with status " + std::to_string(status);
}

// Waits for the child; after `limit` seconds (0: never) it and everything
// it started are killed. The child's own watchdog normally ends a hung case
// long before: this catches a child that hangs where its watchdog cannot
// (before it started, or with the watchdog itself stuck).
int waitFor(pid_t pid, const std::string& name, int limit)
{
    const int pidfd = limit > 0 ? int(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    if (pidfd >= 0) {
        const auto until = Clock::now() + std::chrono::seconds(limit);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) {
                std::fprintf(stdout,
                             "\n[  HANG    ] %s: its process %d is still running after %d s and its own watchdog "
                             "did not end it; killing it\n",
                             name.c_str(), int(pid), limit);
                std::fflush(stdout);
                CHangWatchdog::endProcessTree(pid);
                break;
            }
            pollfd p{pidfd, POLLIN, 0};
            const int n = ::poll(&p, 1, int(std::min<long long>(left, 60 * 1000)));
            if (n > 0 || (n < 0 && errno != EINTR))
                break;
        }
        ::close(pidfd);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

// Starts the case: a fork that runs it straight away, or a fresh start of
// this program with the case as its filter. Returns the child's pid, or -1.
pid_t startCase(const std::string& name, const std::vector<std::string>& args, bool forked, void (*runHere)())
{
    // Built before the fork: a child of a threaded process may only make
    // async-signal-safe calls before exec.
    std::vector<std::string> argStore;
    std::vector<char*> argv;
    std::vector<char*> envp;
    if (!forked) {
        argStore = args;
        argStore.push_back("--gtest_filter=" + name);
        for (std::string& a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (char** e = environ; *e != nullptr; ++e)
            if (!isShardVariable(*e))
                envp.push_back(*e);
        envp.push_back(nullptr);
    }
    const pid_t parent = ::getpid();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // The case dies with the runner (ended by CTest's time-out, say), not
    // running on unwatched.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    if (!forked) {
        ::execve("/proc/self/exe", argv.data(), envp.data());
        static const char msg[] = "[  FAILED  ] cannot start the test program again for a case\n";
        (void)!::write(2, msg, sizeof msg - 1);
        ::_exit(127);
    }
    for (const char* variable : kShardVariables)
        ::unsetenv(variable);
    GTEST_FLAG_SET(filter, name);
    runHere();
    std::_Exit(127); // runHere does not return
}

} // namespace

std::vector<std::string> CCaseRunner::selectedCases()
{
    // gtest decides what its flags select only inside a run; a listing run
    // leaves each case's should_run() set. Its list goes to /dev/null, and
    // no report file is written for it.
    const std::string output = GTEST_FLAG_GET(output);
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0)
        ::dup2(null, 1);
    if (null >= 0)
        ::close(null);
    GTEST_FLAG_SET(list_tests, true);
    GTEST_FLAG_SET(output, "");
    [[maybe_unused]] const int listed = RUN_ALL_TESTS();
    std::fflush(stdout);
    GTEST_FLAG_SET(list_tests, false);
    GTEST_FLAG_SET(output, output);
    if (saved >= 0) {
        ::dup2(saved, 1);
        ::close(saved);
    }

    std::vector<std::string> cases;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(j);
            if (test.should_run())
                cases.push_back(std::string(suite.name()) + "." + test.name());
        }
    }
    return cases;
}

bool CCaseRunner::threaded()
{
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr)
        return true; // unknown: the safe assumption
    int threads = 0;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.')
            ++threads;
    ::closedir(dir);
    return threads != 1;
}

int CCaseRunner::runEach(const std::vector<std::string>& cases, const std::vector<std::string>& args,
                         int hangSeconds, void (*runHere)())
{
    // A report file (--gtest_output) is set up once per process with its
    // final name; forked children would all write that one file. Started
    // afresh, each child chooses its own name as it would alone.
    const bool forked = !threaded() && GTEST_FLAG_GET(output).empty();
    // A child's watchdog allows the start, the case, the time after it and
    // the exit one limit each, and its report takes a while.
    const int limit = hangSeconds > 0 ? 4 * hangSeconds + 120 : 0;

    std::vector<std::pair<std::string, std::string>> failed;
    size_t run = 0;
    for (const std::string& name : cases) {
        if (!failed.empty() && GTEST_FLAG_GET(fail_fast))
            break;
        ++run;
        const pid_t pid = startCase(name, args, forked, runHere);
        std::string failure;
        if (pid < 0) {
            failure = std::string("could not start its process: ") + std::strerror(errno);
        } else {
            const int status = waitFor(pid, name, limit);
            failure = status < 0 ? std::string("lost its process: ") + std::strerror(errno) : failureOf(status);
        }
        if (!failure.empty()) {
            std::fprintf(stdout, "[  FAILED  ] %s: its process: %s\n", name.c_str(), failure.c_str());
            std::fflush(stdout);
            failed.emplace_back(name, failure);
        }
    }

    std::fprintf(stdout, "\n[==========] %zu test cases ran, each in a process of its own (%s): %zu passed, %zu failed",
                 run, forked ? "forked" : "started afresh", run - failed.size(), failed.size());
    if (run < cases.size())
        std::fprintf(stdout, ", %zu not run after the first failure", cases.size() - run);
    std::fprintf(stdout, ".\n");
    for (const auto& [name, failure] : failed)
        std::fprintf(stdout, "[  FAILED  ] %s (%s)\n", name.c_str(), failure.c_str());
    std::fflush(stdout);
    return failed.empty() && run == cases.size() ? 0 : 1;
}

} // namespace VlTest
