#include <errno.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "infra/infra3/Ticks.h"
#include "netframework/NList.h"
#include "netframework/NetHandler.h"
#include "netframework/NetThread.h"
#include "netframework/Sock.h"
#include "netframework/SockAcceptor.h"
#include "netframework/SockAddrIPv4.h"
#include "netframework/SockStream.h"
#include "tests/support/TestSupport.h"

namespace vl_test_ReactorTest {

using namespace Zolva::NetFramework;
using Zolva::TestSupport::waitFor;

namespace {

void startPool() { ASSERT_EQ(0, CNetThread::CreateThreadPool(4, false)); }

// A handler that counts what the reactor calls, with a programmable timer result.
struct Probe : CNetHandler {
  std::atomic<int> timeouts{0}, inputs{0}, outputs{0}, exceptions{0}, inputTimeouts{0}, closes{0}, messages{0};
  std::atomic<int64_t> timerResult{0};
  std::atomic<int> inputResult{0};
  std::atomic<bool> closed{false};
  std::atomic<int> callsAfterClose{0};
  int64_t handle_timeout(int) override {
    note();
    ++timeouts;
    return timerResult.load();
  }
  int handle_input(int fd) override {
    note();
    char buf[256];
    while (::recv(fd, buf, sizeof buf, 0) > 0) {
    }
    ++inputs;
    return inputResult.load();
  }
  int handle_output(int) override {
    note();
    ++outputs;
    return 0;
  }
  int handle_exception(int) override {
    note();
    ++exceptions;
    return 0;
  }
  int handle_input_timeout(int) override {
    note();
    ++inputTimeouts;
    return 0;
  }
  int handle_message(int, int, int) override {
    note();
    ++messages;
    return 0;
  }
  int handle_close(CNetHandler* h) override {
    EXPECT_EQ(this, h);
    note();
    closed = true;
    ++closes;
    return 0;
  }
  void note() {
    if (closed) ++callsAfterClose;
  }
};

// Runs round(w, i, sock, peer) on four threads at once, `rounds` times on
// each, every time with a fresh connected pair: `sock` holds one end, `peer`
// is the other (closed after the round). A pair that cannot be made counts
// in `failures` and ends its thread.
template <typename Round>
void onFourThreads(int rounds, std::atomic<int>& failures, Round round) {
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < rounds; ++i) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
          ++failures;
          return;
        }
        CSock sock;
        sock.Attach(fds[0]);
        round(w, i, sock, fds[1]);
        ::close(fds[1]);
      }
    });
  }
  for (std::thread& t : workers) t.join();
}

}  // namespace

TEST(NetThread, PoolSizeFollowsTheProcessorCount) {
  struct {
    unsigned num, cpus, total;
  } cases[] = {{4, 1, 8}, {4, 2, 8}, {4, 3, 10}, {4, 4, 8}, {4, 6, 12}, {4, 8, 16}, {4, 16, 32}, {5, 4, 12}, {9, 4, 16}};
  for (auto c : cases) {
    unsigned ev, extra;
    CNetThread::PoolSize(c.num, c.cpus, ev, extra);
    EXPECT_EQ(c.total, ev + extra) << c.num << " on " << c.cpus;
  }
}

TEST(NetThread, OnlyTheFirstCreateCounts) {
  CNetThread::SetProcessorCount(3);
  EXPECT_EQ(0, CNetThread::CreateThreadPool(4, false));
  EXPECT_EQ(10, CNetThread::ThreadCount());
  EXPECT_EQ(0, CNetThread::CreateThreadPool(40, false));
  EXPECT_EQ(10, CNetThread::ThreadCount());
}

// A later call must not report a pool that does not run.
TEST(NetThread, FailedFirstCreateLeavesNoPool) {
  EXPECT_EQ(-1, CNetThread::CreateThreadPool(0, false));
  EXPECT_EQ(-1, CNetThread::CreateThreadPool(4, false));
  EXPECT_EQ(0, CNetThread::ThreadCount());
}

TEST(NetHandler, TimerReArmsByItsResult) {
  startPool();
  auto* p = new Probe;
  p->timerResult = 0;
  int id = p->SetTimer(20000);
  ASSERT_LT(id, 0);
  ASSERT_TRUE(waitFor([&] { return p->timeouts >= 3; })) << "0 keeps the interval";
  p->timerResult = 5000;
  int at = p->timeouts;
  ASSERT_TRUE(waitFor([&] { return p->timeouts >= at + 5; })) << "a positive result sets the next interval";
  p->timerResult = -1;
  ASSERT_TRUE(waitFor([&] { return p->timerResult == -1 && p->timeouts > at + 5; }));
  int stopped = p->timeouts;
  // The timer is gone: give it many of its old intervals, then check.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(p->timeouts, stopped + 1);
  int final = p->timeouts;
  p->DestroyTimer(id);  // already gone: nothing happens, no id is given back twice
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(final, p->timeouts.load());
  p->Close();
  ASSERT_TRUE(waitFor([&] { return p->closes == 1; }));
  delete p;
}

// An owner may delete its closed handler once IsProcessing() is false: a
// close call under way on a pool thread counts as processing, and one that
// has not started by then never runs. (The handler's destructor would come
// too late to stop it: the derived parts are gone first.)
TEST(NetHandler, EarlyDeleteMeetsNoCloseCall) {
  startPool();
  struct SlowClose : CNetHandler {
    std::atomic<bool>* entered = nullptr;
    std::atomic<bool>* release = nullptr;
    std::atomic<int>* closes = nullptr;
    int handle_close(CNetHandler*) override {
      *entered = true;
      while (!*release) std::this_thread::yield();
      ++*closes;
      return 0;
    }
  };
  std::atomic<int> closes{0};
  for (int round = 0; round < 20; ++round) {
    std::atomic<bool> entered{false}, release{false};
    auto* h = new SlowClose;
    h->entered = &entered;
    h->release = &release;
    h->closes = &closes;
    const int before = closes;
    h->Close();
    if (round % 2 == 0) {
      ASSERT_TRUE(waitFor([&] { return entered.load(); }));
      EXPECT_TRUE(h->IsProcessing()) << "round " << round;
      release = true;
      ASSERT_TRUE(waitFor([&] { return !h->IsProcessing(); }));
      EXPECT_EQ(before + 1, closes.load()) << "round " << round;
    } else {
      // Asked at once: the call has started and is waited for, or never runs.
      release = true;
      ASSERT_TRUE(waitFor([&] { return !h->IsProcessing(); }));
    }
    delete h;
  }
  // A close after them all: the ones given up were dispatched by now too,
  // and none of them reached its deleted handler.
  auto* last = new Probe;
  last->Close();
  ASSERT_TRUE(waitFor([&] { return last->closes == 1; }));
  delete last;
  EXPECT_GE(closes.load(), 10);
}

// Sockets registered with an inactivity time-out, timers set and
// destroyed, sockets unregistered and handlers closed, from several threads
// at once while the pool dispatches them: a registration is whole before
// the poller can take it, and every table lock keeps one order.
TEST(NetHandler, RegistrationsTimersAndClosesFromManyThreadsAtOnce) {
  startPool();
  const int sockets = CNetThread::SocketCount();
  std::atomic<int> failures{0};
  onFourThreads(40, failures, [&](int, int i, CSock& sock, int peer) {
    auto* p = new Probe;
    if (p->RegisterSock(sock, CNetHandler::READ_MASK, 1000) != 0) ++failures;
    if (::write(peer, "x", 1) != 1) ++failures;
    const int timer = p->SetTimer(1000);
    if (timer >= 0) ++failures;
    if (i % 2 == 0) p->DestroyTimer(timer);
    if (p->UnregisterSock(sock) != 0) ++failures;
    p->Close();
    if (!waitFor([&] { return !p->IsProcessing(); })) ++failures;
    delete p;
  });
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(sockets, CNetThread::SocketCount());
}

// Registrations whose timers come due over and over end (unregistered,
// taken over by another handler without unregistering, or closed) while the
// poller may hold their entries from its due timers, and the same numbers are
// registered again at once, from several threads, with messages and timers
// beside them. A reclaimed entry is filled only under its lock, and no timer
// of its former registration fires for the new one: the new registrations
// wait far longer than the test runs, so any time-out they get came early.
TEST(NetHandler, ReclaimedEntriesMeetNoTimerOfTheirFormerRegistration) {
  startPool();
  const int sockets = CNetThread::SocketCount();
  const int kLong = 1000 * 1000 * 1000;  // µs, longer than any run
  std::atomic<int> failures{0}, earlyTimeouts{0}, callsAfterClose{0};
  onFourThreads(120, failures, [&](int w, int i, CSock& sock, int peer) {
    auto* old = new Probe;
    auto* fresh = new Probe;
    if (old->RegisterSock(sock, CNetHandler::READ_MASK, 500) != 0) ++failures;
    const int oldTimer = old->SetTimer(500);
    // Gives the short timers time to come due (more races, same result).
    usleep(static_cast<useconds_t>((i + w) % 4 * 400));
    switch ((i + w) % 3) {
      case 0:
        if (old->UnregisterSock(sock) != 0) ++failures;
        break;
      case 1:
        break;  // the new owner takes the number over
      case 2:
        old->Close();
        break;
    }
    if (fresh->RegisterSock(sock, CNetHandler::READ_MASK, kLong) != 0) ++failures;
    const int freshTimer = fresh->SetTimer(kLong);
    old->Notify(fresh->GetID(), 1, i);
    if (::write(peer, "x", 1) != 1) ++failures;
    old->DestroyTimer(oldTimer);
    if ((i + w) % 2 == 0) fresh->DestroyTimer(freshTimer);
    if (fresh->UnregisterSock(sock) != 0) ++failures;
    old->Close();
    fresh->Close();
    if (!waitFor([&] { return !old->IsProcessing() && !fresh->IsProcessing(); })) ++failures;
    earlyTimeouts += fresh->timeouts + fresh->inputTimeouts;
    callsAfterClose += old->callsAfterClose + fresh->callsAfterClose;
    delete old;
    delete fresh;
  });
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(0, earlyTimeouts.load());
  EXPECT_EQ(0, callsAfterClose.load());
  EXPECT_EQ(sockets, CNetThread::SocketCount());
}

// Timers and sockets end every way they can, from several threads, while
// the pool dispatches them: destroyed by their owner (long ones, and short
// ones the poller may be holding as due), ended by their handler's result,
// by its close inside the call, by its close from outside, sockets
// unregistered. Each ended registration gives its entry back, so the table
// ends as it began however many came and went (a reused timer id has
// another generation byte: no later lookup meets the old entry's key).
TEST(NetHandler, EndedRegistrationsGiveTheirEntriesBack) {
  startPool();
  const int idle = CNetThread::EntryCount();
  struct Churn : CNetHandler {
    std::atomic<int> timeouts{0};
    std::atomic<bool> closeInCall{false}, closed{false};
    int64_t handle_timeout(int) override {
      ++timeouts;
      if (!closeInCall) return -1;
      Close();
      return 0;
    }
    int handle_close(CNetHandler*) override {
      closed = true;
      return 0;
    }
  };
  const int kLong = 1000 * 1000 * 1000;  // µs, longer than any run
  std::atomic<int> failures{0};
  onFourThreads(150, failures, [&](int w, int i, CSock& sock, int peer) {
    auto* h = new Churn;
    switch ((i + w) % 5) {
      case 0:
        h->DestroyTimer(h->SetTimer(kLong));
        break;
      case 1:
        h->SetTimer(1000);
        if (!waitFor([&] { return h->timeouts >= 1; })) ++failures;
        break;
      case 2:
        h->closeInCall = true;
        h->SetTimer(1000);
        if (!waitFor([&] { return h->closed.load(); })) ++failures;
        break;
      case 3:
        h->SetTimer(kLong);
        if (h->RegisterSock(sock, CNetHandler::READ_MASK, kLong) != 0) ++failures;
        break;  // the close ends both
      case 4: {
        const int id = h->SetTimer(500);
        if (h->RegisterSock(sock, CNetHandler::READ_MASK, 500) != 0) ++failures;
        if (::write(peer, "x", 1) != 1) ++failures;
        h->DestroyTimer(id);
        if (h->UnregisterSock(sock) != 0) ++failures;
        break;
      }
    }
    h->Close();
    if (!waitFor([&] { return !h->IsProcessing(); })) ++failures;
    delete h;
  });
  EXPECT_EQ(0, failures.load());
  // Close requests still on their way hold an entry each until dispatched.
  EXPECT_TRUE(waitFor([&] { return CNetThread::EntryCount() == idle; }))
      << CNetThread::EntryCount() - idle << " entries more than before";
}

// Callers read the clock before they take the time-out's lock, so a reading
// may arrive after a later one. The clock is monotonic: that is no jump back,
// and taken for one it would have every timer fire at once.
TEST(NetThread, AnOlderClockReadingIsNoJump) {
  startPool();
  const int64_t now = static_cast<int64_t>(Zolva::Infra::getCurrentMicroSecond());
  CNetThread::UpdateTimeout(now, 1000000, 3, 0, 2);
  int64_t older = now - 5000000;
  if (older == 0) older = -1;  // 0 stands for "no reading"
  const int64_t wait = CNetThread::UpdateTimeout(older, 1000000, 3, 0, 2);
  EXPECT_GE(wait, 0) << "taken for a jump of the clock";
  EXPECT_LE(wait, 1000000);
}

// A timer armed with an older reading is due one interval after that
// reading, not after the latest one.
TEST(NetThread, AnOlderClockReadingKeepsItsTimersDeadline) {
  startPool();
  auto clock = [] { return static_cast<int64_t>(Zolva::Infra::getCurrentMicroSecond()); };
  // Begun while the poller's wait is over a second away, so that it does not
  // come due (and start again) while the test looks.
  int64_t now = 0;
  ASSERT_TRUE(waitFor([&] {
    now = clock();
    return CNetThread::UpdateTimeout(now, 2000000, 3, 0, 2) > 1000000;
  }));
  int64_t older = now - 2000000;
  if (older == 0) older = -1;  // 0 stands for "no reading"
  EXPECT_LE(CNetThread::UpdateTimeout(older, 3000000, 3, 0, 2), 3000000);
  // Looked at (nothing set) with a fresh reading: due within the second
  // after `now`.
  const int64_t later = clock();
  const int64_t wait = CNetThread::UpdateTimeout(later, INT64_MAX, 2, 0, 2);
  EXPECT_GE(wait, 0);
  EXPECT_LE(wait, 1000000 - (later - now)) << "the timer would fire late";
}

TEST(NetHandler, DestroyTimerStopsItAndRefusesDescriptors) {
  startPool();
  auto* p = new Probe;
  int id = p->SetTimer(10000);
  ASSERT_TRUE(waitFor([&] { return p->timeouts >= 1; }));
  p->DestroyTimer(id);
  int n = p->timeouts;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LE(p->timeouts, n + 1);
  p->DestroyTimer(5);  // a descriptor is not a timer id: logged and ignored
  p->Close();
  ASSERT_TRUE(waitFor([&] { return p->closes == 1; }));
  delete p;
}

TEST(NetHandler, InactivityTimeoutAndInterestChanges) {
  startPool();
  int fds[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
  CSock sock;
  ASSERT_EQ(0, sock.Attach(fds[0]));
  auto* p = new Probe;
  ASSERT_EQ(0, p->RegisterSock(sock, CNetHandler::READ_MASK, 100000));
  ASSERT_TRUE(waitFor([&] { return p->inputTimeouts >= 2; })) << "silence fires the read timeout repeatedly";

  // Data restarts the inactivity clock; handle_input returning -1 drops the
  // timeout but keeps the read interest.
  p->inputResult = -1;
  ASSERT_EQ(1, ::write(fds[1], "a", 1));
  ASSERT_TRUE(waitFor([&] { return p->inputs >= 1; }));
  int t = p->inputTimeouts;
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_LE(p->inputTimeouts, t + 1);
  ASSERT_EQ(1, ::write(fds[1], "b", 1));
  ASSERT_TRUE(waitFor([&] { return p->inputs >= 2; }));

  // Adding write interest keeps read interest; removing read leaves write.
  ASSERT_EQ(0, p->RegisterSock(sock, CNetHandler::WRITE_MASK, 0));
  ASSERT_TRUE(waitFor([&] { return p->outputs >= 1; }));
  ASSERT_EQ(1, ::write(fds[1], "c", 1));
  ASSERT_TRUE(waitFor([&] { return p->inputs >= 3; }));
  ASSERT_EQ(0, p->RemoveSock(sock, CNetHandler::READ_MASK | CNetHandler::WRITE_MASK));
  int in = p->inputs;
  ASSERT_EQ(1, ::write(fds[1], "d", 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(in, p->inputs.load());

  EXPECT_EQ(0, p->UnregisterSock(sock));
  EXPECT_EQ(-1, p->UnregisterSock(sock));
  p->Close();
  ASSERT_TRUE(waitFor([&] { return p->closes == 1; }));
  EXPECT_EQ(0, p->callsAfterClose.load());
  delete p;
  ::close(fds[1]);
}

TEST(NetHandler, CloseIsFinalAndHappensOnce) {
  startPool();
  auto* target = new Probe;
  auto* sender = new Probe;
  target->Close();
  target->Close();
  CSock s;
  s.Attach(::dup(1));
  EXPECT_EQ(-1, target->SetTimer(1000));
  EXPECT_EQ(-1, target->RegisterSock(s, CNetHandler::READ_MASK));
  sender->Notify(target->GetID(), 7, 7);
  ASSERT_TRUE(waitFor([&] { return target->closes == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(1, target->closes.load());
  EXPECT_EQ(0, target->messages.load()) << "no message reaches a closed handler";
  delete target;
  sender->Close();
  ASSERT_TRUE(waitFor([&] { return sender->closes == 1; }));
  delete sender;
}

namespace {

// Blocks every handle_message until let go; counts how many threads wait.
struct Blocker : CNetHandler {
  std::mutex m;
  std::condition_variable cv;
  int permits = 0;
  std::atomic<int> inside{0};
  int handle_message(int, int, int) override {
    ++inside;
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [&] { return permits > 0; });
    --permits;
    --inside;
    return 0;
  }
  std::atomic<int> closes{0};
  int handle_close(CNetHandler*) override {
    ++closes;
    return 0;
  }
  void letGo(int n) {
    std::lock_guard<std::mutex> g(m);
    permits += n;
    cv.notify_all();
  }
  void release() { letGo(1 << 20); }
};

struct Recorder : CNetHandler {
  std::mutex m;
  std::vector<int> got;
  std::atomic<int> count{0};
  int handle_message(int from, int msg, int attach) override {
    std::lock_guard<std::mutex> g(m);
    got.push_back(attach);
    ++count;
    return 0;
  }
  std::atomic<int> closes{0};
  int handle_close(CNetHandler*) override {
    ++closes;
    return 0;
  }
};

}  // namespace

TEST(NetHandler, ABurstOfMessagesCostsOneWakeByte) {
  startPool();
  Blocker blocker;
  Recorder rec;
  Recorder from;
  // Occupy every pool thread so nothing is delivered while the burst is posted.
  int threads = CNetThread::ThreadCount();
  for (int i = 0; i < threads; ++i) from.Notify(blocker.GetID(), 1, i);
  ASSERT_TRUE(waitFor([&] { return blocker.inside == threads; }));

  int64_t before = CNetThread::MessagePipeWrites();
  EXPECT_EQ(1, from.Notify(rec.GetID(), 2, 0)) << "the first message writes the wake byte";
  for (int i = 1; i < 1000; ++i) ASSERT_EQ(i + 1, from.Notify(rec.GetID(), 2, i));
  EXPECT_EQ(before + 1, CNetThread::MessagePipeWrites());

  // One pool thread goes free: it alone polls and delivers, so the messages
  // arrive strictly in the order they were posted.
  blocker.letGo(1);
  ASSERT_TRUE(waitFor([&] { return rec.count == 1000; }));
  std::vector<int> want(1000);
  for (int i = 0; i < 1000; ++i) want[i] = i;
  {
    std::lock_guard<std::mutex> g(rec.m);
    EXPECT_EQ(want, rec.got);
  }
  blocker.release();
  blocker.Close();
  rec.Close();
  from.Close();
  ASSERT_TRUE(waitFor([&] { return blocker.closes == 1 && rec.closes == 1 && from.closes == 1; }));
}

TEST(NetHandler, ReusedDescriptorGoesToItsNewOwnerOnly) {
  startPool();
  auto* oldOwner = new Probe;
  auto* newOwner = new Probe;
  int a[2], b[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, a));
  CSock oldSock;
  oldSock.Attach(a[0]);
  ASSERT_EQ(0, oldOwner->RegisterSock(oldSock, CNetHandler::READ_MASK));
  int number = a[0];
  // The old owner closes without unregistering; the number is reused at once.
  oldSock.Close();
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, b));
  int fresh = b[0] == number ? b[0] : ::dup2(b[0], number);
  if (fresh != b[0]) ::close(b[0]);
  ASSERT_EQ(number, fresh);
  CSock newSock;
  newSock.Attach(fresh);
  ASSERT_EQ(0, newOwner->RegisterSock(newSock, CNetHandler::READ_MASK));
  ASSERT_EQ(1, ::write(b[1], "x", 1));
  ASSERT_TRUE(waitFor([&] { return newOwner->inputs >= 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(0, oldOwner->inputs.load());
  EXPECT_EQ(-1, oldOwner->UnregisterSock(newSock)) << "the old owner no longer owns it";
  EXPECT_EQ(0, newOwner->UnregisterSock(newSock));
  oldOwner->Close();
  newOwner->Close();
  ASSERT_TRUE(waitFor([&] { return oldOwner->closes == 1 && newOwner->closes == 1; }));
  delete oldOwner;
  delete newOwner;
  ::close(a[1]);
  ::close(b[1]);
}

TEST(NetHandler, ClosedDescriptorIsReportedOnceNotSpun) {
  startPool();
  auto* p = new Probe;
  int fds[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
  CSock s;
  s.Attach(fds[0]);
  // The number is closed before its registration (an epoll set drops a
  // number closed under it by itself; poll(2) would take it for "not
  // open"): the owner is told once, and the poller stops watching it.
  ::close(fds[0]);
  ASSERT_EQ(0, p->RegisterSock(s, CNetHandler::READ_MASK));
  ASSERT_TRUE(waitFor([&] { return p->exceptions >= 1; }));
  // Further poll cycles must not report it again.
  for (int i = 0; i < 10; ++i) {
    CNetThread::WakeUp();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(1, p->exceptions.load());
  s.Detach();
  p->Close();
  ASSERT_TRUE(waitFor([&] { return p->closes == 1; }));
  delete p;
  ::close(fds[1]);
}

// A descriptor closed while the poller waits on it is reported "not open";
// when its number is taken at once by a new socket of another handler, that
// report must not reach (and end) the new registration.
TEST(NetHandler, ReusedNumberIsNotBlamedForItsPredecessor) {
  startPool();
  auto* old = new Probe;
  auto* fresh = new Probe;
  for (int i = 0; i < 1500; ++i) {
    int a[2], b[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, a));
    CSock sa;
    sa.Attach(a[0]);
    ASSERT_EQ(0, old->RegisterSock(sa, CNetHandler::READ_MASK));
    usleep(200);  // let the poller wait on it
    old->UnregisterSock(sa);
    sa.Close();
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, b));  // takes the number just freed
    CSock sb;
    sb.Attach(b[0]);
    ASSERT_EQ(0, fresh->RegisterSock(sb, CNetHandler::READ_MASK));
    usleep(200);
    fresh->UnregisterSock(sb);
    sb.Close();
    ::close(a[1]);
    ::close(b[1]);
  }
  EXPECT_EQ(0, fresh->exceptions.load());
  EXPECT_EQ(0, old->exceptions.load());
  old->Close();
  fresh->Close();
  ASSERT_TRUE(waitFor([&] { return old->closes == 1 && fresh->closes == 1; }));
  delete old;
  delete fresh;
}

TEST(NetHandler, RegistrationsBeyondTheLimitAreRefused) {
  startPool();
  const int limit = CNList::kMaxSockets;
  rlimit rl;
  getrlimit(RLIMIT_NOFILE, &rl);
  if (rl.rlim_cur < rlim_t(limit + 200)) {
    rl.rlim_cur = rl.rlim_max < rlim_t(limit + 200) ? rl.rlim_max : rlim_t(limit + 200);
    setrlimit(RLIMIT_NOFILE, &rl);
  }
  getrlimit(RLIMIT_NOFILE, &rl);
  if (rl.rlim_cur < rlim_t(limit + 100)) GTEST_SKIP() << "descriptor limit too low";
  auto* p = new Probe;
  std::vector<CSock*> socks;
  int refused = 0;
  for (int i = 0; i < limit + 4; ++i) {
    auto* s = new CSock;
    s->Attach(::socket(AF_INET, SOCK_DGRAM, 0));
    if (p->RegisterSock(*s, CNetHandler::READ_MASK) != 0) ++refused;
    socks.push_back(s);
  }
  EXPECT_EQ(limit, CNetThread::SocketCount());
  EXPECT_EQ(limit + 4 + 2 - limit, refused);
  for (auto* s : socks) {
    p->UnregisterSock(*s);
    delete s;
  }
  p->Close();
  ASSERT_TRUE(waitFor([&] { return p->closes == 1; }));
  delete p;
}

TEST(NetHandler, DeletedBeforeItsCloseCallIsNotCalled) {
  startPool();
  // Hold every pool thread so the close request cannot be dispatched yet.
  Blocker blocker;
  Recorder from;
  int threads = CNetThread::ThreadCount();
  for (int i = 0; i < threads; ++i) from.Notify(blocker.GetID(), 1, i);
  ASSERT_TRUE(waitFor([&] { return blocker.inside == threads; }));

  auto* gone = new Probe;
  gone->Close();
  delete gone;  // its handle_close must not be called any more
  auto* witness = new Probe;
  witness->Close();

  blocker.release();
  ASSERT_TRUE(waitFor([&] { return witness->closes == 1; }));
  delete witness;
  blocker.Close();
  from.Close();
  ASSERT_TRUE(waitFor([&] { return blocker.closes == 1 && from.closes == 1; }));
}

} // namespace vl_test_ReactorTest
