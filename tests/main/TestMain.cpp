// The main of every test program: GoogleTest with a hang watchdog, so that
// a test that waits forever ends with its stacks instead of CTest's silent
// time-out. VL_TEST_HANG_SECONDS sets the limit per test (default 200 s:
// CTest ends a test at 300 s, and the stacks take a while); 0 turns the
// watchdog off (for a debugger).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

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

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const char* limit = std::getenv("VL_TEST_HANG_SECONDS");
    const int seconds = limit != nullptr ? std::atoi(limit) : 200;
    if (seconds > 0) {
        VlTest::CHangWatchdog::start(seconds);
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
    std::quick_exit(rc);
}
