#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "infra/infra3/Thread.h"
#include "infra/infra3/ThreadLocal.h"
#include "infra/infra3/Ticks.h"

namespace vl_test_ThreadLocalTest {

using namespace Zolva::Infra;

TEST(ThreadLocalTest, EachThreadSeesOnlyItsOwnValue)
{
    CThreadLocalKey key;
    ASSERT_TRUE(key.valid());
    int a = 1, b = 2;
    ASSERT_TRUE(key.set(&a));
    std::thread t([&] {
        void* v = &b;
        EXPECT_TRUE(key.get(v));
        EXPECT_EQ(v, nullptr); // never set on this thread
        EXPECT_TRUE(key.set(&b));
        EXPECT_TRUE(key.get(v));
        EXPECT_EQ(v, &b);
    });
    t.join();
    void* v = nullptr;
    EXPECT_TRUE(key.get(v));
    EXPECT_EQ(v, &a);
}

TEST(ThreadLocalTest, ThreadIdsAreOsIdsAndDistinct)
{
    const int mine = CThread::getCurrentThreadID();
    EXPECT_GT(mine, 0);
    EXPECT_EQ(mine, CThread::getCurrentThreadID());
    int other = 0;
    std::thread t([&] { other = CThread::getCurrentThreadID(); });
    t.join();
    EXPECT_GT(other, 0);
    EXPECT_NE(other, mine);
}

TEST(TicksTest, MillisecondsNeverGoBackAcrossThreads)
{
    std::atomic<bool> bad{false};
    std::thread threads[3];
    for (auto& t : threads)
        t = std::thread([&] {
            uint64_t last = 0;
            for (int i = 0; i < 200000; ++i) {
                const uint64_t now = getCurrentMilliSecond();
                if (now < last)
                    bad = true;
                last = now;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(bad);
}

TEST(TicksTest, ClocksAdvanceWithSleepAndAgree)
{
    const uint64_t ms0 = getCurrentMilliSecond();
    const uint64_t us0 = getCurrentMicroSecond();
    CThread::sleep(30);
    const uint64_t us1 = getCurrentMicroSecond();
    const uint64_t ms1 = getCurrentMilliSecond();
    EXPECT_GE(us1 - us0, 29000u);
    EXPECT_GE(ms1 - ms0, 29u);
    // Both count from the same start.
    EXPECT_LE(ms0, us0 / 1000);
}

} // namespace vl_test_ThreadLocalTest
