#include <atomic>
#include <climits>
#include <thread>

#include <gtest/gtest.h>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/RecursiveMutex.h"
#include "infra/infra3/Semaphore.h"
#include "infra/infra3/Thread.h"
#include "infra/infra3/Ticks.h"
#include "tests/support/TestSupport.h"

namespace vl_test_MutexTest {

using namespace Zolva::Infra;

namespace {

using Zolva::TestSupport::waitFor;

// Holds `m` with `holds` nested entries, then releases them one by one while
// another thread waits to enter: it must get in only after the last leave.
template <class M>
void checkNestedHolds(M& m, int holds)
{
    for (int i = 0; i < holds; ++i)
        EXPECT_TRUE(m.enter());
    std::atomic<bool> started{false}, entered{false};
    std::thread other([&] {
        started = true;
        m.enter();
        entered = true;
        m.leave();
    });
    ASSERT_TRUE(waitFor([&] { return started.load(); }));
    for (int i = 0; i < holds; ++i) {
        CThread::sleep(20);
        EXPECT_FALSE(entered) << "entered with " << holds - i << " holds left";
        EXPECT_TRUE(m.leave());
    }
    EXPECT_TRUE(waitFor([&] { return entered.load(); }));
    other.join();
}

} // namespace

TEST(MutexTest, MutexIsReentrantAndReleasedAtLastLeave)
{
    CMutex m;
    checkNestedHolds(m, 3);
    {
        CGuard a(m);
        CGuard b(m); // same thread again: must not deadlock
    }
    checkNestedHolds(m, 1);
}

TEST(MutexTest, RecursiveMutexCountsHolds)
{
    CRecursiveMutex m;
    checkNestedHolds(m, 3);
    {
        CRecursiveGuard a(m);
        CRecursiveGuard b(m);
    }
    checkNestedHolds(m, 1);
}

TEST(MutexTest, MutexExcludesOtherThreads)
{
    CMutex m;
    CRecursiveMutex rm;
    long counter = 0, rcounter = 0;
    std::thread threads[4];
    for (auto& t : threads)
        t = std::thread([&] {
            for (int i = 0; i < 20000; ++i) {
                {
                    CGuard g(m);
                    ++counter;
                }
                CRecursiveGuard g(rm);
                CRecursiveGuard g2(rm);
                ++rcounter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_EQ(rcounter, 80000);
}

TEST(SemaphoreTest, TryPendTakesOnlyPostedCounts)
{
    CSemaphore s(0);
    EXPECT_EQ(s.tryPend(), -1);
    EXPECT_EQ(s.post(), 0);
    EXPECT_EQ(s.tryPend(), 0);
    EXPECT_EQ(s.tryPend(), -1);

    CSemaphore two(2);
    EXPECT_EQ(two.pend(), 0);
    EXPECT_EQ(two.pend(0u), 0);
    EXPECT_EQ(two.tryPend(), -1);
}

TEST(SemaphoreTest, TimedPendTimesOutOnEmptySemaphore)
{
    CSemaphore s(0);
    const uint64_t start = getCurrentMilliSecond();
    EXPECT_EQ(s.pend(50u), -1);
    EXPECT_GE(getCurrentMilliSecond() - start, 49u);
    EXPECT_EQ(s.pend(0u), -1);
}

TEST(SemaphoreTest, PostFromAnotherThreadWakesWaiters)
{
    CSemaphore s(0);
    std::atomic<int> woken{0};
    std::thread a([&] { if (s.pend() == 0) ++woken; });
    std::thread b([&] { if (s.pend(60000u) == 0) ++woken; });
    CThread::sleep(10);
    EXPECT_EQ(s.post(), 0);
    EXPECT_EQ(s.post(), 0);
    a.join();
    b.join();
    EXPECT_EQ(woken, 2);
    EXPECT_EQ(s.tryPend(), -1);
}

TEST(SemaphoreTest, PostFailsAtMaximumCount)
{
    CSemaphore s(INT_MAX);
    EXPECT_EQ(s.post(), -1);
    EXPECT_EQ(s.tryPend(), 0);
    EXPECT_EQ(s.post(), 0);
    EXPECT_EQ(s.post(), -1);
}

} // namespace vl_test_MutexTest
