// The library's thread wrapper: one run of the body per start, a stop that
// ends a polling body and waits for it, and a stop from the body itself.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

#include "mediaparser/streamanalzyer/SPThread.h"
#include "tests/support/TestSupport.h"

namespace vl_test_SPThreadTest {

using namespace Zolva::StreamParser;

namespace {

// The counter reaches `want` within a generous time.
bool reaches(const std::atomic<int>& v, int want)
{
    return Zolva::TestSupport::waitFor([&] { return v.load() == want; });
}

// Counts its runs; loops until told to stop when `poll` is set.
class Worker : public CSPThread {
public:
    explicit Worker(bool poll) : m_poll(poll) {}
    ~Worker() override { stop(); }
    std::atomic<int> runs{0}, ended{0}, tid{0}, stopResult{-1};
    bool stopFromBody = false;

protected:
    void threadBody() override
    {
        tid = static_cast<int>(::syscall(SYS_gettid));
        ++runs;
        while (m_poll && isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (stopFromBody) stopResult = stop();
        ++ended;
    }

private:
    bool m_poll;
};

} // namespace

TEST(SPThread, RunsOncePerStartAndStopWaitsForThePollingBody)
{
    Worker w(true);
    EXPECT_EQ(w.stop(), 0); // never started
    ASSERT_TRUE(w.start());
    EXPECT_TRUE(w.isStarted());
    EXPECT_FALSE(w.start()); // one thread at a time
    ASSERT_TRUE(reaches(w.runs, 1));
    EXPECT_EQ(w.ended.load(), 0); // still polling
    EXPECT_EQ(w.stop(), 0);
    EXPECT_EQ(w.ended.load(), 1); // stop returned only after the body
    EXPECT_EQ(w.threadId(), w.tid.load());
    EXPECT_FALSE(w.isStarted());
    EXPECT_EQ(w.stop(), 0);

    // A one-shot body, started again after it was stopped.
    Worker once(false);
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(once.start());
        ASSERT_TRUE(reaches(once.ended, i));
        EXPECT_EQ(once.stop(), 0);
    }
    EXPECT_EQ(once.runs.load(), 2);
}

TEST(SPThread, StopFromTheBodyDoesNotWaitForItself)
{
    Worker w(false);
    w.stopFromBody = true;
    ASSERT_TRUE(w.start());
    ASSERT_TRUE(reaches(w.ended, 1));
    EXPECT_EQ(w.stopResult.load(), EDEADLK);
    EXPECT_FALSE(w.isStarted());
    // The destructor finds nothing left to wait for.
}

} // namespace vl_test_SPThreadTest
