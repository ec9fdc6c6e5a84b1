#include <atomic>
#include <string>
#include <vector>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Thread.h"
#include "tests/support/TestSupport.h"

namespace vl_test_ThreadTest {

using namespace Zolva::Infra;

namespace {

using Zolva::TestSupport::waitFor;

class CLoopThread : public CThread {
public:
    explicit CLoopThread(const char* name = "loop", int priority = priorDefault, int policy = policyNormal)
        : CThread(name, priority, policy)
    {
    }
    ~CLoopThread() override
    {
        if (!isThreadOver())
            destroyThread();
    }
    std::atomic<int> rounds{0};
    std::atomic<int> seenId{0};
    std::atomic<bool> destroyFromInside{false};
    std::atomic<int> insideResult{-1};
    std::atomic<bool> sawStop{false};

protected:
    void threadProc() override
    {
        seenId = getCurrentThreadID();
        while (looping()) {
            ++rounds;
            if (destroyFromInside) {
                insideResult = destroyThread() ? 1 : 0;
                sawStop = !looping();
                destroyFromInside = false;
            }
            CThread::sleep(1);
        }
    }
};

struct Capture {
    std::vector<std::string> lines;
    bool onText(const char* t)
    {
        lines.emplace_back(t);
        return true;
    }
    bool contains(const std::string& s) const
    {
        for (const auto& l : lines)
            if (l.find(s) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace

TEST(ThreadTest, StartStopAndRestart)
{
    CLoopThread t;
    EXPECT_EQ(t.getThreadID(), -1);
    EXPECT_TRUE(t.isThreadOver());
    ASSERT_TRUE(t.createThread());
    EXPECT_TRUE(t.looping());
    ASSERT_TRUE(waitFor([&] { return t.rounds > 0; }));
    EXPECT_EQ(t.getThreadID(), t.seenId.load());
    EXPECT_NE(t.getThreadID(), CThread::getCurrentThreadID());

    EXPECT_TRUE(t.destroyThread());
    EXPECT_TRUE(t.isThreadOver()); // destroyThread waited for the body
    EXPECT_FALSE(t.destroyThread());

    const int before = t.rounds;
    ASSERT_TRUE(t.createThread());
    ASSERT_TRUE(waitFor([&] { return t.rounds > before; }));
    EXPECT_TRUE(t.cancelThread());
    EXPECT_FALSE(t.cancelThread());
    ASSERT_TRUE(waitFor([&] { return t.isThreadOver(); }));
}

// Renamed from another thread while its body starts, and stopped right
// after, round after round on one object.
TEST(ThreadTest, RenamedWhileStartingAndStoppedInALoop)
{
    CLoopThread t("first");
    for (int round = 0; round < 50; ++round) {
        ASSERT_TRUE(t.createThread());
        t.setThreadName(round % 2 != 0 ? "odd" : "even");
        EXPECT_TRUE(t.destroyThread());
        EXPECT_TRUE(t.isThreadOver());
    }
    EXPECT_STREQ(t.getThreadName(), "odd");
}

TEST(ThreadTest, SecondCreateAndBadDestroyWarn)
{
    Capture cap;
    setPrintLevel(3);
    ASSERT_TRUE(attachPrint(PrintListener(&Capture::onText, &cap)));
    CLoopThread never("never");
    EXPECT_FALSE(never.destroyThread());
    EXPECT_TRUE(cap.contains("CThread::DestroyThread() thread 'never' has exited!\n"));

    CLoopThread t("twice");
    ASSERT_TRUE(t.createThread());
    EXPECT_FALSE(t.createThread());
    EXPECT_TRUE(cap.contains("CThread::CreateThread() thread 'twice' is still running!\n"));
    EXPECT_TRUE(cap.contains("] this:"));
    EXPECT_TRUE(t.destroyThread());
    detachPrint(PrintListener(&Capture::onText, &cap));
}

TEST(ThreadTest, DestroyFromOwnProcedureReturnsAtOnce)
{
    CLoopThread t;
    ASSERT_TRUE(t.createThread());
    t.destroyFromInside = true;
    ASSERT_TRUE(waitFor([&] { return t.insideResult >= 0; }));
    EXPECT_EQ(t.insideResult, 1);
    EXPECT_TRUE(t.sawStop);
    ASSERT_TRUE(waitFor([&] { return t.isThreadOver(); }));
}

TEST(ThreadTest, ProcedureThatReturnsAtOnceLeavesThreadOver)
{
    std::atomic<int> calls{0};
    struct Once {
        std::atomic<int>* calls;
        void run(CThread*) { ++*calls; }
    } once{&calls};
    for (int i = 0; i < 50; ++i) {
        CThreadLite t(CThreadLite::ThreadProc(&Once::run, &once), "once");
        ASSERT_TRUE(t.createThread());
        ASSERT_TRUE(waitFor([&] { return t.isThreadOver(); })) << i;
    }
    EXPECT_EQ(calls, 50);
}

TEST(ThreadTest, NamesAreCutAndDefaulted)
{
    CLoopThread a(nullptr);
    EXPECT_STREQ(a.getThreadName(), "Nonamed");
    const std::string forty(40, 'n');
    CLoopThread b(forty.c_str());
    EXPECT_EQ(std::string(b.getThreadName()), forty.substr(0, 31));
    b.setThreadName(nullptr);
    EXPECT_STREQ(b.getThreadName(), "Nonamed");
    b.setThreadName("short");
    EXPECT_STREQ(b.getThreadName(), "short");
}

TEST(ThreadTest, PriorityTable)
{
    struct Case {
        int policy, priority, platform;
    } cases[] = {
        {0, 1, 15},  {0, 5, 15},   {0, 6, 2},    {0, 59, 2},   {0, 60, 1},   {0, 63, 1},
        {0, 64, 0},  {0, 68, 0},   {0, 69, -1},  {0, 72, -1},  {0, 73, -2},  {0, 126, -2},
        {0, 127, -15}, {0, 200, -15}, {1, 64, 15}, {1, 127, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CThread::platformPriority(c.policy, c.priority), c.platform)
            << "policy " << c.policy << " priority " << c.priority;
}

// Raising a priority is refused to an unprivileged process; the thread must
// still run and createThread must report success.
TEST(ThreadTest, RefusedPriorityStillStartsThread)
{
    // Run unprivileged even as root: drop CAP_SYS_NICE from this thread (new
    // threads inherit it) and forbid raising the nice value.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
    data[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
    ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
    rlimit noRaise{0, 0};
    setrlimit(RLIMIT_NICE, &noRaise);
    errno = 0;
    ASSERT_NE(setpriority(PRIO_PROCESS, 0, -5), 0) << "raising a priority was not refused";

    for (int policy : {CThread::policyRealtime, CThread::policyNormal}) {
        CLoopThread t("urgent", 1, policy);
        ASSERT_TRUE(t.createThread());
        EXPECT_TRUE(waitFor([&] { return t.rounds > 0; }));
        EXPECT_TRUE(t.destroyThread());
    }
    CLoopThread idle("idle", 127);
    ASSERT_TRUE(idle.createThread());
    EXPECT_TRUE(waitFor([&] { return idle.rounds > 0; }));
}

TEST(ThreadTest, ThreadLiteRunsProcedureWithItsThread)
{
    struct Worker {
        std::atomic<CThread*> seen{nullptr};
        void run(CThread* t)
        {
            seen = t;
            while (t->looping())
                CThread::sleep(1);
        }
    } w;
    auto* t = new CThreadLite(CThreadLite::ThreadProc(&Worker::run, &w), "lite");
    ASSERT_TRUE(t->createThread());
    ASSERT_TRUE(waitFor([&] { return w.seen.load() != nullptr; }));
    EXPECT_EQ(w.seen.load(), t);
    delete t; // stops and waits for the procedure
}

TEST(ThreadTest, LoweredPriorityIsApplied)
{
    struct Probe {
        std::atomic<int> nice{-100};
        void run(CThread*)
        {
            errno = 0;
            nice = getpriority(PRIO_PROCESS, 0); // the calling thread on Linux
        }
    } probe;
    CThreadLite t(CThreadLite::ThreadProc(&Probe::run, &probe), "idle", 127);
    ASSERT_TRUE(t.createThread());
    ASSERT_TRUE(waitFor([&] { return t.isThreadOver(); }));
    EXPECT_EQ(probe.nice, 19);
}

} // namespace vl_test_ThreadTest
