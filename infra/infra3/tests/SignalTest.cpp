#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "infra/infra3/Signal.h"
#include "infra/infra3/Thread.h"
#include "tests/support/TestSupport.h"

namespace vl_test_SignalTest {

using namespace Zolva::Infra;

namespace {

using Zolva::TestSupport::waitFor;

using Sig = TSignal2<int, std::string*>;

struct Recorder {
    int id;
    void onEvent(int v, std::string* log) { *log += std::to_string(id); }
    Sig::Proc proc() { return Sig::Proc(&Recorder::onEvent, this); }
};

std::string emitOrder(Sig& s)
{
    std::string log;
    s(0, &log);
    return log;
}

} // namespace

TEST(SignalTest, AttachPositions)
{
    Recorder r[5] = {{0}, {1}, {2}, {3}, {4}};
    struct Case {
        int position;
        const char* order;
    } cases[] = {
        {Sig::attachTail, "134"},
        {Sig::attachHead, "413"},
        {Sig::attachFirstFree, "143"},
    };
    for (const Case& c : cases) {
        Sig s(3);
        ASSERT_EQ(s.attach(r[1].proc()), 1);
        ASSERT_EQ(s.attach(r[2].proc()), 2);
        ASSERT_EQ(s.attach(r[3].proc()), 3);
        ASSERT_EQ(s.detach(r[2].proc()), 2); // slots: [1, free, 3]
        EXPECT_EQ(s.attach(r[4].proc(), c.position), 3);
        EXPECT_EQ(emitOrder(s), c.order) << "position " << c.position;
        for (int pos : {0, 1, 2})
            EXPECT_EQ(s.attach(r[0].proc(), pos), -3) << "full, position " << pos;
    }
}

TEST(SignalTest, AttachAndDetachResults)
{
    Recorder a{1}, b{2};
    Sig s(4);
    EXPECT_EQ(s.attach(Sig::Proc()), -4);
    EXPECT_EQ(s.attach(Sig::Proc(&Recorder::onEvent, &a, kindInvalid)), -5);
    EXPECT_EQ(s.attach(a.proc(), 7), -3);
    EXPECT_EQ(s.attach(a.proc()), 1);
    EXPECT_EQ(s.attach(a.proc(), Sig::attachHead), -2);
    EXPECT_TRUE(s.isAttached(a.proc()));
    EXPECT_FALSE(s.isAttached(b.proc()));
    EXPECT_FALSE(s.isAttached(Sig::Proc()));
    EXPECT_EQ(s.detach(b.proc()), -1);
    EXPECT_EQ(s.detach(Sig::Proc()), -4);
    EXPECT_EQ(s.detach(a.proc(), true), 0);
    EXPECT_EQ(s.detach(a.proc()), -1);
    EXPECT_EQ(emitOrder(s), "");
}

TEST(SignalTest, InvalidMarkerDetachesEveryTaggedMatch)
{
    Recorder a{1}, b{2};
    Sig s(4);
    ASSERT_EQ(s.attach(Sig::Proc(&Recorder::onEvent, &a, 20)), 1);
    ASSERT_EQ(s.attach(Sig::Proc(&Recorder::onEvent, &a, 21)), 2);
    ASSERT_EQ(s.attach(b.proc()), 3);
    EXPECT_EQ(emitOrder(s), "112");
    const Sig::Proc marker(&Recorder::onEvent, &a, kindInvalid);
    EXPECT_EQ(s.detach(marker), 1);
    EXPECT_EQ(emitOrder(s), "2");
    EXPECT_EQ(s.detach(marker), -1);
}

namespace {

// A procedure that runs until released, to hold a call open.
struct Blocker {
    std::atomic<int> inside{0};
    std::atomic<bool> release{false};
    std::atomic<int> finished{0};
    void onEvent(int, std::string*)
    {
        ++inside;
        waitFor([&] { return release.load(); });
        ++finished;
        --inside;
    }
    Sig::Proc proc() { return Sig::Proc(&Blocker::onEvent, this); }
};

} // namespace

TEST(SignalTest, WaitingDetachReturnsAfterRunningCall)
{
    Blocker blk;
    Sig s(4);
    ASSERT_EQ(s.attach(blk.proc()), 1);
    std::string log;
    std::thread emitter([&] { s(1, &log); });
    ASSERT_TRUE(waitFor([&] { return blk.inside == 1; }));

    std::atomic<bool> detached{false};
    std::atomic<int> finishedAtReturn{-1};
    std::thread detacher([&] {
        EXPECT_EQ(s.detach(blk.proc(), true), 0);
        finishedAtReturn = blk.finished.load();
        detached = true;
    });
    CThread::sleep(50);
    EXPECT_FALSE(detached);
    blk.release = true;
    detacher.join();
    emitter.join();
    EXPECT_EQ(finishedAtReturn, 1);
}

// Slots that move while a call runs (attach at head or tail) must keep their
// busy count: a waiting detach still waits for the running call.
TEST(SignalTest, WaitingDetachFollowsRunningSlotThatMoved)
{
    for (int position : {Sig::attachHead, Sig::attachTail}) {
        Blocker blk;
        Recorder r[4] = {{1}, {2}, {3}, {4}};
        Sig s(4);
        ASSERT_EQ(s.attach(r[0].proc()), 1);
        ASSERT_EQ(s.attach(blk.proc()), 2);
        ASSERT_EQ(s.attach(r[1].proc()), 3); // [r1, blk, r2, free]
        if (position == Sig::attachTail) {
            ASSERT_EQ(s.attach(r[3].proc()), 4);
            ASSERT_EQ(s.detach(r[0].proc()), 3); // [free, blk, r2, r4]
        }
        std::string log;
        std::thread emitter([&] { s(1, &log); });
        ASSERT_TRUE(waitFor([&] { return blk.inside == 1; }));
        // Head: blk moves from slot 1 to 2; tail: from slot 1 to 0. Either way
        // it is no longer where the emitter called it.
        ASSERT_GT(s.attach(r[2].proc(), position), 0);

        std::atomic<bool> detached{false};
        std::atomic<int> finishedAtReturn{-1};
        std::thread detacher([&] {
            EXPECT_GE(s.detach(blk.proc(), true), 0);
            finishedAtReturn = blk.finished.load();
            detached = true;
        });
        CThread::sleep(50);
        EXPECT_FALSE(detached) << "position " << position;
        blk.release = true;
        detacher.join();
        emitter.join();
        EXPECT_EQ(finishedAtReturn, 1) << "position " << position;
        // The moved neighbours are intact and none holds a stale busy count.
        EXPECT_FALSE(s.isAttached(blk.proc()));
        EXPECT_EQ(s.detach(r[1].proc(), true), 2);
    }
}

namespace {
struct SelfDetacher {
    Sig* signal = nullptr;
    int calls = 0;
    int result = 99;
    void onEvent(int, std::string*)
    {
        ++calls;
        result = signal->detach(Sig::Proc(&SelfDetacher::onEvent, this), true);
    }
};
} // namespace

TEST(SignalTest, ProcedureDetachesItselfWithoutWaitingForItself)
{
    Sig s(2);
    SelfDetacher d;
    d.signal = &s;
    ASSERT_EQ(s.attach(Sig::Proc(&SelfDetacher::onEvent, &d)), 1);
    std::string log;
    s(1, &log); // would hang if it waited for its own call
    s(1, &log);
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(d.result, 0);
}

// Two emitters at once: a procedure detaching itself on either of them
// must not wait for its own call (only one thread is the recorded emitter).
TEST(SignalTest, SelfDetachUnderConcurrentEmittersDoesNotHang)
{
    struct Gate {
        Sig* signal;
        std::atomic<int> arrived{0};
        std::atomic<int> done{0};
        void onEvent(int who, std::string*)
        {
            ++arrived;
            waitFor([&] { return arrived.load() >= 2; });
            if (who == 2)
                signal->detach(Sig::Proc(&Gate::onEvent, this), true);
            ++done;
        }
    };
    Sig s(2);
    Gate g{&s};
    ASSERT_EQ(s.attach(Sig::Proc(&Gate::onEvent, &g)), 1);
    std::string l1, l2;
    std::thread e1([&] { s(1, &l1); });
    std::thread e2([&] { s(2, &l2); });
    e1.join();
    e2.join();
    EXPECT_EQ(g.done, 2);
    EXPECT_EQ(s.count(), 0);
}

TEST(SignalTest, ConcurrentEmitAttachDetach)
{
    struct Counter {
        std::atomic<long> calls{0};
        std::atomic<bool> detached{false};
        std::atomic<bool> calledAfterDetach{false};
        void onEvent(int, int)
        {
            if (detached)
                calledAfterDetach = true;
            ++calls;
        }
    };
    using S = TSignal2<int, int>;
    S s(8);
    Counter fixed;
    ASSERT_EQ(s.attach(S::Proc(&Counter::onEvent, &fixed)), 1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> emitters;
    for (int i = 0; i < 3; ++i)
        emitters.emplace_back([&] {
            while (!stop)
                s(1, 2);
        });
    for (int round = 0; round < 100; ++round) {
        Counter c;
        const int pos = round % 3;
        ASSERT_GT(s.attach(S::Proc(&Counter::onEvent, &c), pos), 0);
        CThread::sleep(round % 2);
        ASSERT_GE(s.detach(S::Proc(&Counter::onEvent, &c), true), 0);
        c.detached = true; // after a waiting detach no call may still reach c
        CThread::sleep(0);
        EXPECT_FALSE(c.calledAfterDetach) << "round " << round;
    }
    stop = true;
    for (auto& t : emitters)
        t.join();
    EXPECT_GT(fixed.calls, 0);
    EXPECT_EQ(s.count(), 1);
}

TEST(SignalTest, CallsAreTimedAndSignalsOfOtherArities)
{
    struct Slow {
        void on3(int, int, int) { CThread::sleep(2); }
        int sum = 0;
        void on5(int a, int b, int c, int d, int e) { sum = a + b + c + d + e; }
        void on1(const std::string& s) { sum = static_cast<int>(s.size()); }
    } slow;
    TSignal3<int, int, int> s3(8);
    TSignal3<int, int, int>::Proc p3(&Slow::on3, &slow);
    EXPECT_EQ(s3.cost(p3), -1);
    ASSERT_EQ(s3.attach(p3), 1);
    EXPECT_EQ(s3.cost(p3), 0);
    s3(1, 2, 3);
    EXPECT_GE(s3.cost(p3), 1900);

    TSignal5<int, int, int, int, int> s5(64);
    ASSERT_EQ(s5.attach(TSignal5<int, int, int, int, int>::Proc(&Slow::on5, &slow)), 1);
    s5(1, 2, 3, 4, 5);
    EXPECT_EQ(slow.sum, 15);

    TSignal1<const std::string&> s1(1);
    ASSERT_EQ(s1.attach(TSignal1<const std::string&>::Proc(&Slow::on1, &slow)), 1);
    s1("four");
    EXPECT_EQ(slow.sum, 4);

    TSignal2<int, int> none(3);
    none(1, 2); // no procedures: nothing happens
}

} // namespace vl_test_SignalTest
