#include "infra/infra3/Timer.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Thread.h"
#include "infra/infra3/Time.h"
#include "tests/support/TestSupport.h"

namespace vl_test_TimerTest {

using namespace Zolva::Infra;

namespace {

using Zolva::TestSupport::waitFor;

// Records when and with what its callback ran; optionally holds each call
// for a while or until released.
struct Recorder {
    std::mutex lock;
    std::vector<uint64_t> starts;
    std::vector<unsigned int> params;
    std::atomic<int> inFlight{0};
    std::atomic<int> maxInFlight{0};
    std::atomic<int> calls{0};
    int holdMs = 0;
    std::atomic<bool> block{false};
    std::atomic<bool> entered{false};
    std::atomic<bool> returned{false};
    std::function<void(Recorder&)> extra;

    void run(unsigned int param)
    {
        int now = ++inFlight;
        int seen = maxInFlight;
        while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {
        }
        {
            std::lock_guard<std::mutex> g(lock);
            starts.push_back(CTime::getCurrentMilliSecond());
            params.push_back(param);
        }
        entered = true;
        returned = false;
        if (holdMs) CThread::sleep(holdMs);
        while (block) CThread::sleep(1);
        if (extra) extra(*this);
        ++calls;
        --inFlight;
        returned = true;
    }

    std::vector<uint64_t> snapshot()
    {
        std::lock_guard<std::mutex> g(lock);
        return starts;
    }
};

CTimer::Proc procOf(Recorder& r)
{
    return CTimer::Proc(&Recorder::run, &r);
}

} // namespace

TEST(Timer, PeriodicCadence)
{
    Recorder r;
    CTimer timer("cadence");
    uint64_t begin = CTime::getCurrentMilliSecond();
    EXPECT_TRUE(timer.start(procOf(r), 0, 100, 42));
    EXPECT_TRUE(timer.isStarted());
    ASSERT_TRUE(waitFor([&] { return r.calls >= 6; }));
    timer.stopAndWait();
    uint64_t end = CTime::getCurrentMilliSecond();
    EXPECT_FALSE(timer.isStarted());
    EXPECT_FALSE(timer.isRunning());

    std::vector<uint64_t> t = r.snapshot();
    ASSERT_GE(t.size(), 6u);
    // Calls are a period apart on average. A single interval says nothing on a
    // loaded machine (a worker that wakes late shortens the next interval to
    // almost nothing), but the count over the whole run catches a timer that
    // fires on every scheduler pass or twice per period.
    EXPECT_LE(t.size(), (end - begin) / 100 + 3);
    for (unsigned int p : r.params) EXPECT_EQ(p, 42u);
    EXPECT_EQ(r.maxInFlight, 1);
}

// A callback longer than the period: the calls that fall due meanwhile are
// skipped, never overlapped or queued, and the phase stays.
TEST(Timer, OverlappingCallsAreSkipped)
{
    Recorder r;
    r.holdMs = 35;
    CTimer timer("overlap");
    uint64_t begin = CTime::getCurrentMilliSecond();
    ASSERT_TRUE(timer.start(procOf(r), 0, 10));
    ASSERT_TRUE(waitFor([&] { return r.calls >= 5; }));
    timer.stopAndWait();
    uint64_t end = CTime::getCurrentMilliSecond();
    std::vector<uint64_t> t = r.snapshot();
    EXPECT_EQ(r.maxInFlight, 1);
    // Each call starts after the previous one has returned.
    for (size_t k = 1; k < t.size(); ++k) EXPECT_GE(t[k] - t[k - 1], 35u) << k;
    EXPECT_LE(t.size(), (end - begin) / 35);

    // While the callback runs, an immediate start is skipped.
    Recorder held;
    held.block = true;
    CTimer once("held");
    ASSERT_TRUE(once.start(procOf(held), 0, 0));
    ASSERT_TRUE(waitFor([&] { return bool(held.entered); }));
    EXPECT_TRUE(once.isRunning());
    EXPECT_FALSE(once.start(procOf(held), 0, 0));
    held.block = false;
    ASSERT_TRUE(waitFor([&] { return !once.isRunning(); }));
    EXPECT_EQ(held.calls, 1);
}

namespace {

std::atomic<bool> g_waitLine{false};

bool watchPrint(const char* text)
{
    if (std::string(text).find("CTimer::Stop 'slow' wait callback exit!") != std::string::npos)
        g_waitLine = true;
    return true;
}

} // namespace

TEST(Timer, StopAndWaitWaitsForTheCallback)
{
    setPrintLevel(printLevelInfo);
    ASSERT_TRUE(attachPrint(PrintListener(&watchPrint)));
    Recorder r;
    r.block = true;
    CTimer timer("slow");
    ASSERT_TRUE(timer.start(procOf(r), 0, 50));
    ASSERT_TRUE(waitFor([&] { return bool(r.entered); }));

    // Released only once the waiting side has announced itself.
    std::thread releaser([&] {
        waitFor([] { return bool(g_waitLine); });
        r.block = false;
    });
    EXPECT_TRUE(timer.stopAndWait());
    EXPECT_TRUE(r.returned);
    EXPECT_TRUE(g_waitLine);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_FALSE(timer.isStarted());
    releaser.join();
    int calls = r.calls;
    CThread::sleep(200);
    EXPECT_EQ(r.calls, calls); // stopped for good
    detachPrint(PrintListener(&watchPrint));
}

TEST(Timer, CallbackStopsItself)
{
    CTimer timer("self");
    Recorder r;
    r.extra = [&](Recorder& rec) {
        if (rec.calls == 2) {
            EXPECT_TRUE(timer.stopAndWait()); // must not wait for itself
            EXPECT_FALSE(timer.stop());
        }
    };
    ASSERT_TRUE(timer.start(procOf(r), 0, 20));
    ASSERT_TRUE(waitFor([&] { return r.calls >= 3 && !timer.isRunning(); }));
    EXPECT_FALSE(timer.isStarted());
    CThread::sleep(200);
    EXPECT_EQ(r.calls, 3);

    // A timer may even be destroyed by its own callback.
    CTimer* doomed = new CTimer("doomed");
    Recorder d;
    d.extra = [&](Recorder&) { delete doomed; };
    ASSERT_TRUE(doomed->start(procOf(d), 0, 20));
    ASSERT_TRUE(waitFor([&] { return d.calls >= 1; }));
    // The worker goes back to the pool and serves the next timer.
    Recorder after;
    CTimer next("next");
    ASSERT_TRUE(next.start(procOf(after), 0, 0));
    ASSERT_TRUE(waitFor([&] { return after.calls >= 1; }));
    EXPECT_EQ(d.calls, 1);
}

TEST(Timer, OneShot)
{
    Recorder r;
    CTimer timer("once");
    EXPECT_FALSE(timer.stop());
    ASSERT_TRUE(timer.start(procOf(r), 30, 0, 7));
    EXPECT_TRUE(timer.isStarted());
    ASSERT_TRUE(waitFor([&] { return r.calls >= 1; }));
    EXPECT_FALSE(timer.isStarted());
    EXPECT_FALSE(timer.stop());
    EXPECT_EQ(r.params[0], 7u);

    // Stopped with "call now", a one-shot timer runs at once, and once.
    Recorder n;
    CTimer later("later");
    ASSERT_TRUE(later.start(procOf(n), 3600 * 1000, 0));
    EXPECT_TRUE(later.stop(true));
    ASSERT_TRUE(waitFor([&] { return n.calls >= 1; }));
    EXPECT_FALSE(later.isStarted());
    // A periodic timer stopped with "call now" just stops.
    Recorder p;
    CTimer periodic("periodic");
    ASSERT_TRUE(periodic.start(procOf(p), 3600 * 1000, 100));
    EXPECT_TRUE(periodic.stop(true));
    CThread::sleep(100);
    EXPECT_EQ(p.calls, 0);
    EXPECT_EQ(n.calls, 1);

    // Restarting a started timer takes the new values.
    Recorder q;
    CTimer again("again");
    ASSERT_TRUE(again.start(procOf(q), 3600 * 1000, 0, 1));
    ASSERT_TRUE(again.start(procOf(q), 10, 0, 2));
    ASSERT_TRUE(waitFor([&] { return q.calls >= 1; }));
    EXPECT_EQ(q.params[0], 2u);
}

// Many timers at once grow the worker pool; every one of them runs.
TEST(Timer, ManyTimersShareThePool)
{
    const int kTimers = 40;
    std::vector<Recorder> recs(kTimers);
    std::vector<std::unique_ptr<CTimer>> timers;
    for (int i = 0; i < kTimers; ++i) {
        recs[i].holdMs = 20;
        timers.push_back(std::make_unique<CTimer>(("t" + std::to_string(i)).c_str()));
        ASSERT_TRUE(timers.back()->start(procOf(recs[i]), 5, 15, unsigned(i)));
    }
    ASSERT_TRUE(waitFor([&] {
        for (auto& r : recs)
            if (r.calls < 3) return false;
        return true;
    }));
    for (auto& t : timers) t->stopAndWait();
    for (int i = 0; i < kTimers; ++i) {
        EXPECT_EQ(recs[i].maxInFlight, 1);
        EXPECT_EQ(recs[i].params[0], unsigned(i));
    }
    timers.clear(); // destructors stop and wait again
}

} // namespace vl_test_TimerTest
