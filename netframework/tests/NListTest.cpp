#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "netframework/IdPool.h"
#include "netframework/MsgList.h"
#include "netframework/NList.h"
#include "netframework/WINPipe.h"

namespace vl_test_NListTest {

using namespace Zolva::NetFramework;

TEST(NetIdPool, FreshIdsThenReuseWithANewGeneration) {
  CNetIdPool pool;
  const int first[] = {-25600, -25856, -26112, -26368, -26624, -26880};
  for (int want : first) EXPECT_EQ(want, pool.Alloc());

  pool.Reset();
  int released = pool.Alloc();
  pool.Release(released);
  std::vector<int> others;
  for (int i = 0; i < 1024; ++i) others.push_back(pool.Alloc());
  for (int id : others) pool.Release(id);
  // 1,025 ids wait: the oldest comes back with its low byte raised.
  EXPECT_EQ(released + 1, pool.Alloc());
  EXPECT_NE(released + 1, pool.Alloc()) << "the next reuse is the next released id";
}

TEST(NetIdPool, GenerationByteWrapsAndSmallIdsAreIgnored) {
  CNetIdPool pool;
  int wrap = -25600 * 2 + 0xFF - 256;  // a released id whose low byte is 0xFF
  ASSERT_EQ(0xFF, wrap & 0xFF);
  pool.Release(wrap);
  for (int i = 0; i < 1024; ++i) pool.Release(-30000 * 256 - i * 256);
  int back = pool.Alloc();
  EXPECT_EQ(static_cast<int>(static_cast<unsigned>(wrap) & 0xFFFFFF00u), back);
  int waiting = pool.Waiting();
  pool.Release(-25599);
  EXPECT_EQ(waiting, pool.Waiting());
}

TEST(NetIdPool, RingGrowsInOrderAndStopsAtItsLimit) {
  CNetIdPool pool;
  for (int i = 0; i < 2049; ++i) pool.Release(-25600 - 256 * i);
  EXPECT_EQ(4096, pool.Capacity());
  EXPECT_EQ(2049, pool.Waiting());
  EXPECT_EQ(-25600 + 1, pool.Alloc()) << "the order survives the growth";
  for (int i = pool.Waiting(); i < CNetIdPool::kMaxCapacity; ++i) pool.Release(-25600 - 256 * (i % 4000));
  EXPECT_EQ(CNetIdPool::kMaxCapacity, pool.Waiting());
  pool.Release(-25600);
  EXPECT_EQ(CNetIdPool::kMaxCapacity, pool.Waiting());
}

TEST(MsgList, FifoReuseAndRemoval) {
  CMsgList q;
  NetMsg m;
  EXPECT_EQ(0, q.Pop(m));
  EXPECT_EQ(0, m.to);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(i, q.Push(NetMsg{1, 10, i, i}));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(4 - i, q.Pop(m));
    EXPECT_EQ(i, m.msg);
  }
  EXPECT_EQ(3, q.Nodes());
  for (int i = 1; i <= 3; ++i) q.Push(NetMsg{1, 10, i, i});
  EXPECT_EQ(3, q.Nodes()) << "nodes are reused";

  // Interleaved targets: removal keeps the survivors in order.
  q.Push(NetMsg{1, 20, 4, 4});
  q.Push(NetMsg{1, 10, 5, 5});
  q.Push(NetMsg{1, 20, 6, 6});
  EXPECT_EQ(2, q.RemoveTo(10));
  EXPECT_EQ(2, q.Pop(m));
  EXPECT_EQ(4, m.msg);
  q.Push(NetMsg{1, 30, 7, 7});
  EXPECT_EQ(2, q.Pop(m));
  EXPECT_EQ(6, m.msg);
  EXPECT_EQ(1, q.Pop(m));
  EXPECT_EQ(7, m.msg);
  q.Push(NetMsg{1, 40, 8, 8});
  q.Push(NetMsg{1, 40, 9, 9});
  EXPECT_EQ(0, q.RemoveTo(40));
  EXPECT_EQ(0, q.Pop(m));
}

TEST(MsgList, DeliveryFlagCannotStrandAMessage) {
  CMsgList q;
  EXPECT_FALSE(q.ClaimDelivery()) << "nothing to deliver";
  q.Push(NetMsg{1, 2, 3, 4});
  EXPECT_TRUE(q.ClaimDelivery());
  EXPECT_FALSE(q.ClaimDelivery()) << "already queued";
  q.Push(NetMsg{1, 2, 3, 5});
  NetMsg m;
  bool requeue;
  q.PopForDelivery(m, requeue);
  EXPECT_TRUE(requeue);
  q.PopForDelivery(m, requeue);
  EXPECT_FALSE(requeue);
  // A message pushed after the last pop is claimed again by the next wake.
  q.Push(NetMsg{1, 2, 3, 6});
  EXPECT_TRUE(q.ClaimDelivery());
}

TEST(NList, FindWalkAndLazyReclaim) {
  CNList t(-99 * 256);
  // The poll token is the first ready entry.
  CNList::Entry* token = t.TryPopEvent();
  ASSERT_NE(nullptr, token);
  EXPECT_EQ(-99 * 256, token->key);
  token->mutex.leave();

  std::vector<CNList::Entry*> es;
  // Two descriptors of one bucket.
  const int sameBucket = 5 + CNList::kBuckets;
  for (int key : {5, sameBucket, -25600, -25856}) {
    net_event ev{};
    ev.fd = key;
    CNList::Entry* e = t.AllocEntry();
    t.Insert(e, ev);
    es.push_back(e);
  }
  EXPECT_EQ(CNList::BucketOf(5), CNList::BucketOf(sameBucket));
  CNList::Entry* f = t.Find(sameBucket);
  ASSERT_EQ(es[1], f);
  t.Kill(f);
  f->mutex.leave();
  EXPECT_EQ(nullptr, t.Find(sameBucket));
  EXPECT_EQ(1, t.FreeCount()) << "a dead entry is reclaimed by the next lookup";

  int seen = 0;
  CNList::Cursor c;
  for (CNList::Entry* e = t.First(c); e; e = t.Next(c)) {
    ++seen;
    e->mutex.leave();
  }
  EXPECT_EQ(3, seen);
  EXPECT_EQ(1, t.SocketCount());

  // A dead entry still in the ready queue is skipped, and freed as it is
  // taken from the queue.
  CNList::Entry* g = t.Find(-25600);
  g->ev.revents = 1;
  t.PushEvent(g);
  t.Kill(g);
  g->mutex.leave();
  EXPECT_EQ(nullptr, t.Find(-25600));
  EXPECT_EQ(1, t.FreeCount());
  EXPECT_EQ(nullptr, t.TryPopEvent());
  EXPECT_EQ(2, t.FreeCount());
  EXPECT_EQ(nullptr, t.Find(-25600));
}

// An ended registration's entry goes back to the free list when its last
// holder lets go of it: whoever ended it, the ready queue, the poller that
// took it from its due timers, in whichever order. Nothing else would free
// it: an ended timer's key is never looked up again, since its id comes back
// with another generation byte.
TEST(NList, DeadEntryIsFreedByItsLastHolder) {
  const int key = -25600;
  enum Holder { kQueue, kDueTimers };
  const struct {
    const char* name;
    std::vector<Holder> holders;  // in the order they let go
  } cases[] = {{"its killer", {}},
               {"the ready queue", {kQueue}},
               {"the due timers", {kDueTimers}},
               {"the queue, then the due timers", {kQueue, kDueTimers}},
               {"the due timers, then the queue", {kDueTimers, kQueue}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Holder>& holders = c.holders;
    CNList t(-99 * 256);
    CNList::Entry* token = t.TryPopEvent();
    ASSERT_NE(nullptr, token);
    token->mutex.leave();
    const int idle = t.EntryCount();
    net_event ev{};
    ev.fd = key;
    ev.mask = ev.want = NET_MASK_TIMER;
    ev.last = 1000;
    ev.timeout = 500;
    t.Insert(t.AllocEntry(), ev);
    std::vector<CNList::Entry*> due;
    for (Holder h : holders)
      if (h == kDueTimers) t.PopTimers(1500, due);
    CNList::Entry* e = t.Find(key);
    ASSERT_NE(nullptr, e);
    for (Holder h : holders) {
      if (h == kQueue) {
        e->ev.revents = NET_EV_TIMEOUT;
        t.PushEvent(e);
      }
    }
    t.Kill(e);
    t.Leave(e);
    for (Holder h : holders) {
      EXPECT_EQ(idle + 1, t.EntryCount()) << "still held";
      if (h == kQueue) {
        EXPECT_EQ(nullptr, t.TryPopEvent());
      } else {
        ASSERT_EQ(1u, due.size());
        due[0]->mutex.enter();
        t.ReleaseTimer(due[0]);
        t.Leave(due[0]);
      }
    }
    EXPECT_EQ(idle, t.EntryCount());
  }
}

// Two holders let go of one dead entry; the first frees it, a new
// registration may take it at once, and only then the second looks for it.
TEST(NList, LateReclaimLeavesAReusedEntryAlone) {
  const int key = -25600;
  const int sameBucket = key - 256 * CNList::kBuckets;
  const int otherBucket = key - 256;
  ASSERT_EQ(CNList::BucketOf(key), CNList::BucketOf(sameBucket));
  ASSERT_NE(CNList::BucketOf(key), CNList::BucketOf(otherBucket));
  for (int next : {sameBucket, otherBucket}) {
    CNList t(-99 * 256);
    net_event ev{};
    ev.fd = key;
    CNList::Entry* e = t.AllocEntry();
    t.Insert(e, ev);
    CNList::Entry* f = t.Find(key);
    t.Kill(f);
    t.Leave(f);
    const int idle = t.EntryCount();
    ASSERT_EQ(e, t.AllocEntry()) << "the freed entry is the next one handed out";
    ev.fd = next;
    t.Insert(e, ev);
    t.Reclaim(e, key);
    EXPECT_EQ(idle + 1, t.EntryCount());
    CNList::Entry* live = t.Find(next);
    ASSERT_EQ(e, live) << "the new registration keeps its entry";
    live->mutex.leave();
  }
}

// The poller takes due timers from the heap and looks at each under its lock
// afterwards. A registration that ends in between leaves a dead entry; until
// the poller lets it go, no lookup may reclaim it and no new registration get
// it, or the poller would judge (and fire) a timer on another registration's
// fields, written under its feet.
TEST(NList, EntryHeldFromTheDueTimersIsNotReclaimed) {
  const int key = -25600;
  const int neighbour = key - 256 * CNList::kBuckets;  // same bucket, alive
  ASSERT_EQ(CNList::BucketOf(key), CNList::BucketOf(neighbour));
  // The two ways a dead entry is reclaimed: a lookup of its key, a walk.
  for (bool walk : {false, true}) {
    SCOPED_TRACE(walk ? "walk" : "lookup");
    CNList t(-99 * 256);
    CNList::Entry* token = t.TryPopEvent();
    ASSERT_NE(nullptr, token);
    token->mutex.leave();
    net_event ev{};
    ev.fd = key;
    ev.mask = ev.want = NET_MASK_TIMER;
    ev.last = 1000;
    ev.timeout = 500;
    CNList::Entry* e = t.AllocEntry();
    t.Insert(e, ev);
    ev.fd = neighbour;
    t.Insert(t.AllocEntry(), ev);

    std::vector<CNList::Entry*> due;
    t.PopTimers(1500, due);
    ASSERT_EQ(2u, due.size());
    CNList::Entry* f = t.Find(key);
    ASSERT_EQ(e, f);
    t.Kill(f);
    f->mutex.leave();
    auto reclaimPass = [&] {
      if (walk) {
        CNList::Cursor c;
        for (CNList::Entry* x = t.First(c); x; x = t.Next(c)) x->mutex.leave();
      } else {
        EXPECT_EQ(nullptr, t.Find(key));
      }
    };
    reclaimPass();
    EXPECT_EQ(0, t.FreeCount()) << "held: not reclaimed";
    CNList::Entry* other = t.AllocEntry();
    EXPECT_NE(e, other) << "a new registration gets another entry";
    t.FreeEntry(other);

    // The poller is done with both: the dead one goes at the next pass, the
    // live one stays.
    for (CNList::Entry* d : due) {
      d->mutex.enter();
      t.ReleaseTimer(d);
      d->mutex.leave();
    }
    reclaimPass();
    EXPECT_EQ(2, t.FreeCount());
    CNList::Entry* live = t.Find(neighbour);
    ASSERT_NE(nullptr, live);
    live->mutex.leave();
  }
}

TEST(NList, PollSetFollowsTheMasks) {
  // poll(2)'s table takes any number; an epoll set only open descriptors.
  CNList t(-99 * 256, CPollSet::CreatePoll());
  net_event ev{};
  ev.fd = 7;
  ev.mask = NET_MASK_READ | NET_MASK_WRITE;
  t.Insert(t.AllocEntry(), ev);
  std::vector<pollfd> fds;
  t.CopyFDs(fds);
  ASSERT_EQ(1u, fds.size());
  EXPECT_EQ(POLLIN | POLLOUT, fds[0].events);
  CNList::Entry* f = t.Find(7);
  f->ev.mask = 0;
  t.ResetFDs(f->ev);
  f->mutex.leave();
  t.CopyFDs(fds);
  EXPECT_TRUE(fds.empty()) << "no interest, not watched";
}

TEST(WINPipe, ReadWriteAndClosedPeer) {
  int p[2];
  ASSERT_TRUE(CWINPipe::CreatePipe(p, false));
  char buf[8];
  EXPECT_EQ(0, CWINPipe::Read(p[0], buf, sizeof buf)) << "empty pipe";
  EXPECT_EQ(1, CWINPipe::Write(p[1], "M", 1));
  EXPECT_EQ(1, CWINPipe::Read(p[0], buf, sizeof buf));
  ::close(p[1]);
  EXPECT_EQ(-1, CWINPipe::Read(p[0], buf, sizeof buf));
  ::close(p[0]);
}

// Both sets the poller may wait on answer alike: ready descriptors only,
// interest changes at once, a descriptor that cannot be watched reported
// "not open" until it is removed.
class PollSetTest : public ::testing::TestWithParam<CPollSet* (*)()> {};

TEST_P(PollSetTest, ReportsReadyDescriptorsOnly) {
  std::unique_ptr<CPollSet> set(GetParam()());
  ASSERT_NE(nullptr, set);
  int a[2], b[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, a));
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, b));
  set->Set(a[0], POLLIN);
  set->Set(b[0], POLLIN);
  std::vector<pollfd> ready;
  EXPECT_EQ(0, set->Wait(0, ready));
  ASSERT_EQ(1, ::write(b[1], "x", 1));
  ASSERT_EQ(1, set->Wait(5000, ready));
  EXPECT_EQ(b[0], ready[0].fd);
  EXPECT_TRUE(ready[0].revents & POLLIN);
  set->Set(b[0], POLLOUT);
  ASSERT_EQ(1, set->Wait(5000, ready));
  EXPECT_EQ(POLLOUT, ready[0].revents);
  set->Remove(b[0]);
  EXPECT_EQ(0, set->Wait(0, ready));
  std::vector<pollfd> all;
  set->Snapshot(all);
  ASSERT_EQ(1u, all.size());
  EXPECT_EQ(a[0], all[0].fd);

  const int closed = ::dup(a[1]);
  ::close(closed);
  set->Set(closed, POLLIN);
  ASSERT_EQ(1, set->Wait(5000, ready));
  EXPECT_EQ(closed, ready[0].fd);
  EXPECT_TRUE(ready[0].revents & POLLNVAL);
  set->Remove(closed);
  EXPECT_EQ(0, set->Wait(0, ready));
  for (int fd : {a[0], a[1], b[0], b[1]}) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PollSetTest, ::testing::Values(&CPollSet::CreateEpoll, &CPollSet::CreatePoll),
                         [](const ::testing::TestParamInfo<CPollSet* (*)()>& info) {
                           return std::string(info.index == 0 ? "Epoll" : "Poll");
                         });

} // namespace vl_test_NListTest
