#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <thread>

#include "netframework/FuncBox.h"
#include "netframework/MediaRecvHandler.h"
#include "netframework/NetThread.h"
#include "tests/support/TestSupport.h"

namespace vl_test_MediaRecvTest {

using namespace Zolva::NetFramework;
using Zolva::TestSupport::waitFor;

namespace {

struct Listener : CNetHandler {
  std::atomic<int> removed{0}, failed{0};
  int handle_message(int, int msg, int) override {
    if (msg == MEDIA_RECV_MSG_REMOVED) ++removed;
    if (msg == MEDIA_RECV_MSG_EXCEPTION) ++failed;
    return 0;
  }
  int handle_close(CNetHandler*) override { return 0; }
};

struct Receiver : CMediaStreamReceiver {
  std::atomic<int>* reads;
  int64_t position = 0;
  int64_t step = 0;
  std::atomic<int> result{0};
  explicit Receiver(std::atomic<int>* r) : reads(r) {}
  int receive_mode0() override {
    ++*reads;
    return result;
  }
  int64_t receive_mode1() override {
    ++*reads;
    position += step;
    return position;
  }
};

}  // namespace

TEST(MediaRecvHandler, PoolsExistAndIdleWithoutReceivers) {
  CNetThread::SetProcessorCount(2);
  ASSERT_EQ(0, CNetThread::CreateThreadPool(4, false));
  EXPECT_EQ(4u, CMediaRecvHandler::PoolCount(0));
  EXPECT_EQ(4u, CMediaRecvHandler::PoolCount(1));
  // A stray message to a handler without receivers does nothing.
  Listener l;
  l.Notify(CMediaRecvHandler::PoolHandler(0, 0)->GetID(), 1, 0);
  l.Close();
  ASSERT_TRUE(waitFor([&] { return !l.IsProcessing(); }));
}

TEST(MediaRecvHandler, GridPhasesSpreadOverThePeriod) {
  ASSERT_EQ(0, CNetThread::CreateThreadPool(4, false));
  for (unsigned i = 0; i < 4; ++i) {
    auto* h = new CMediaRecvHandler(i, 0, 4, 20000);
    h->Realign(1234567);
    EXPECT_EQ(1200000 + static_cast<int64_t>(i) * 5000, h->ScheduleBase());
    h->Close();
  }
}

TEST(MediaRecvHandler, LoopReadsUntilTheLastReceiverIsRemoved) {
  ASSERT_EQ(0, CNetThread::CreateThreadPool(4, false));
  // The loop runs on a pool thread until the receiver is removed, and the
  // listener hears from it: both outlive a check that fails half way (a
  // counter on this stack, a listener deleted unclosed, would not).
  auto* l = new Listener;
  auto* reads = new std::atomic<int>(0);
  // A handler pins its loop to the processor of its index, where the loop
  // then waits for whatever else that processor runs (a pool handler's
  // index is a processor every machine has). This one's processor does not
  // exist: its loop runs wherever the scheduler finds room.
  auto* h = new CMediaRecvHandler(CPU_SETSIZE - 1, 0, CPU_SETSIZE, CMediaRecvHandler::kDefaultPeriodUs);
  auto* r = new Receiver(reads);
  r->SetNotifyId(l->GetID());
  r->SetMode(0);
  r->SetState(CMediaStreamReceiver::STATE_ACTIVE);
  h->AttachReceiver(r);
  l->Notify(h->GetID(), 1, 0);
  ASSERT_TRUE(waitFor([&] { return *reads >= 3; })) << reads->load() << " reads";
  r->result = -1;
  ASSERT_TRUE(waitFor([&] { return l->failed >= 1; })) << "a failed step tells the notify id";
  r->SetState(CMediaStreamReceiver::STATE_REMOVE);
  ASSERT_TRUE(waitFor([&] { return l->removed == 1; }));
  ASSERT_TRUE(waitFor([&] { return h->Number() == 0; }));
  h->Close();
  l->Close();
  ASSERT_TRUE(waitFor([&] { return !l->IsProcessing(); }));
  delete l;
  delete reads;  // the receiver was removed and is read no more
}

// The loop pins its thread to one processor while it runs; afterwards the
// thread has the processors it had before (here one), not every processor.
TEST(MediaRecvHandler, TheLoopLeavesItsThreadOnTheProcessorsItHad) {
  ASSERT_EQ(0, CNetThread::CreateThreadPool(4, false));
  struct SelfRemoving : Receiver {
    using Receiver::Receiver;
    int receive_mode0() override {
      if (++*reads >= 2) SetState(STATE_REMOVE);
      return 0;
    }
  };
  auto* l = new Listener;
  auto* reads = new std::atomic<int>(0);
  // One processor this process may run on.
  cpu_set_t allowed;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof allowed, &allowed));
  unsigned cpu = 0;
  while (cpu + 1 < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed)) ++cpu;
  auto* h = new CMediaRecvHandler(cpu, 0, cpu + 1, CMediaRecvHandler::kDefaultPeriodUs);
  auto* r = new SelfRemoving(reads);
  r->SetNotifyId(l->GetID());
  r->SetMode(0);
  r->SetState(CMediaStreamReceiver::STATE_ACTIVE);
  h->AttachReceiver(r);
  cpu_set_t after;
  CPU_ZERO(&after);
  std::thread loop([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
    h->handle_message(0, 1, 0);
    sched_getaffinity(0, sizeof after, &after);
  });
  loop.join();
  EXPECT_GE(reads->load(), 2);
  EXPECT_EQ(1, CPU_COUNT(&after));
  EXPECT_TRUE(CPU_ISSET(cpu, &after));
  ASSERT_TRUE(waitFor([&] { return l->removed == 1; }));
  h->Close();
  l->Close();
  ASSERT_TRUE(waitFor([&] { return !l->IsProcessing(); }));
  delete l;
  delete reads;
}

TEST(MediaStreamReceiver, PacedReceiverSitsOutTheCyclesItIsAhead) {
  ASSERT_EQ(0, CNetThread::CreateThreadPool(4, false));
  std::atomic<int> reads{0};
  auto* r = new Receiver(&reads);
  r->SetMode(1);
  r->SetState(CMediaStreamReceiver::STATE_ACTIVE);
  // Each read moves the media 700 ms on while hardly any clock time passes
  // (a loaded machine may still stall a few hundred ms between two reads).
  r->position = 0;
  r->step = 700000;  // scale units of 1 µs
  r->SetScale(1.0f);
  r->do_receive();
  EXPECT_EQ(1, reads.load());
  EXPECT_EQ(1, r->Budget()) << "the first position starts the clock";
  r->do_receive();
  EXPECT_EQ(2, reads.load());
  // Many periods ahead: that many cycles of budget, less what a stall ate.
  int budget = r->Budget();
  EXPECT_GE(budget, 3);
  for (int i = 0; i < budget - 1; ++i) r->do_receive();
  EXPECT_EQ(2, reads.load()) << "the cycles it is ahead pass without reading";
  r->do_receive();
  EXPECT_GE(reads.load(), 3);
  r->Close();
}

TEST(FuncBox, RegistrationRules) {
  RegisterNetFrameworkSwitches();
  TFuncBox* box = GetFuncBox();
  ASSERT_NE(nullptr, box);
  EXPECT_NE(nullptr, box->Find("threadpool"));
  EXPECT_NE(nullptr, box->Find("mediastreamreceiver"));
  auto* s = box->Find("streamsender");
  ASSERT_NE(nullptr, s);
  s->func(1);
  EXPECT_EQ(1, g_streamSenderPrint);
  s->func(0);
  auto fn = [](int) {};
  EXPECT_EQ(-1, RegisterFuncBox(fn, "streamsender", "again"));
  EXPECT_EQ(-1, RegisterFuncBox(fn, nullptr, "no name"));
  EXPECT_EQ(-1, RegisterFuncBox(nullptr, "x", "no function"));
  TFuncBox local;
  static char names[TFuncBox::kMaxEntries + 1][16];
  for (int i = 0; i < TFuncBox::kMaxEntries; ++i) {
    snprintf(names[i], sizeof names[i], "s%d", i);
    ASSERT_EQ(0, local.Register(fn, names[i], ""));
  }
  EXPECT_EQ(-1, local.Register(fn, "one-more", ""));
}

} // namespace vl_test_MediaRecvTest
