// The main of every test program: GoogleTest with a hang watchdog, so that
// a test that waits forever ends with its stacks instead of CTest's silent
// time-out. VL_TEST_HANG_SECONDS sets the limit per test (default 200 s);
// 0 turns the watchdog off (for a debugger).
//
// Every test case runs in a process of its own: when the filter selects
// more than one, each runs in a child (CCaseRunner), so that CTest can run a
// whole suite from one start of the program. VL_TEST_NO_FORK=1 runs them
// all in this process instead (for a debugger).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/main/CaseRunner.h"
#include "tests/main/HangWatchdog.h"

namespace {

class CWatchdogListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        VlTest::CHangWatchdog::arm(std::string(test.test_suite_name()) + "." + test.name());
    }
    // Suite tear-downs and the next test's start are watched too.
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        VlTest::CHangWatchdog::arm(std::string("the time after ") + test.test_suite_name() + "." + test.name());
    }
};

} // namespace

// Stacks with undefined-behaviour reports in every test program (a CTest
// property sets only one environment variable, ASAN_OPTIONS).
extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

namespace {

int g_hangSeconds = 200;

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer gives a process that it reported on its own exit code
// (66), but only at an exit it sees: quick_exit ends inside the C library,
// past it. The last of the exit handlers (the first registered) ends the
// process through the _exit it watches.
int g_exitCode = 0;
void exitSeenBySanitizer()
{
    ::_exit(g_exitCode);
}
#endif

[[noreturn]] void endProcess(int rc)
{
#if defined(__SANITIZE_THREAD__)
    g_exitCode = rc;
#endif
    std::quick_exit(rc);
}

// Runs what the filter selects in this process, watched, and ends it.
[[noreturn]] void runHere()
{
    if (g_hangSeconds > 0) {
        VlTest::CHangWatchdog::start(g_hangSeconds);
        VlTest::CHangWatchdog::arm("the start of the test program");
        ::testing::UnitTest::GetInstance()->listeners().Append(new CWatchdogListener);
    }
    const int rc = RUN_ALL_TESTS();
    // Ended like the program itself ends: without static destructors and
    // exit handlers. The process-wide pools the tests started (reactor,
    // timers, workers) are still running and would meet objects already
    // destroyed. Clean-ups a test program needs at its end are registered
    // with at_quick_exit.
    VlTest::CHangWatchdog::arm("the exit after the tests", 60);
    std::fflush(nullptr);
    endProcess(rc);
}

bool switchedOn(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

} // namespace

int main(int argc, char** argv)
{
#if defined(__SANITIZE_THREAD__)
    std::at_quick_exit(&exitSeenBySanitizer);
#endif
    // As given: a case started afresh gets the same flags.
    const std::vector<std::string> args(argv, argv + argc);
    ::testing::InitGoogleTest(&argc, argv);
    const char* limit = std::getenv("VL_TEST_HANG_SECONDS");
    g_hangSeconds = limit != nullptr ? std::atoi(limit) : 200;

    // A listing, and gtest's own child of a death test, run as they always did.
    if (switchedOn("VL_TEST_NO_FORK") || GTEST_FLAG_GET(list_tests) || !GTEST_FLAG_GET(internal_run_death_test).empty())
        runHere();
    const std::vector<std::string> cases = VlTest::CCaseRunner::selectedCases();
    // One case (or none) needs no second process: `--gtest_filter=One.Case`
    // runs it here, under a debugger too.
    if (cases.size() <= 1)
        runHere();
    endProcess(VlTest::CCaseRunner::runEach(cases, args, g_hangSeconds, &runHere));
}
