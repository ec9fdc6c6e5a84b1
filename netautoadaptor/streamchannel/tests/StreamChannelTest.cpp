#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "infra/infra3/Thread.h"
#include "netautoadaptor/NAAPolicy.h"
#include "netautoadaptor/streamchannel/Assistance.h"
#include "netautoadaptor/streamchannel/StreamChannel.h"
#include "netautoadaptor/tests/NaaTestSupport.h"

namespace vl_test_StreamChannelTest {

using namespace Zolva::NetAutoAdaptor;
using Testing::frame;
using Zolva::Memory::TSharedPtr;

namespace {

// The consumer side: takes `chunk` bytes of each offer (0: all of it),
// or answers a fixed value.
class Consumer {
public:
    int consume(CStreamChannel::FramePtr& frame, int budget, bool last, const UserInfo&)
    {
        std::lock_guard<std::mutex> lock(mutex);
        budgets.push_back(budget);
        lastFlags.push_back(last);
        if (answer.has_value()) {
            return *answer;
        }
        int n = chunk > 0 && chunk < budget ? chunk : budget;
        bytes += n;
        if (n > 0 && frame->seek(0) + n == frame->getLength())
            ++frames;
        return n;
    }
    CStreamChannel::ConsumeProc proc() { return CStreamChannel::ConsumeProc(&Consumer::consume, this); }
    std::vector<int> takeBudgets()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int> b;
        b.swap(budgets);
        return b;
    }

    std::mutex mutex;
    int chunk = 0;
    std::optional<int> answer;
    std::vector<int> budgets;
    std::vector<bool> lastFlags;
    std::atomic<int> bytes{0};
    std::atomic<int> frames{0};
};

std::atomic<int> g_polls{0};
int countPolls(INAAPolicy::FramePtr&)
{
    ++g_polls;
    return -1;
}

// A started channel whose worker has made its first round and then sleeps
// for minutes, so that the test ticks the channel by hand.
class StreamChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Testing::ManualClock::install(5000);
        UserInfo info;
        info.channel = 1;
        policy = INAAPolicy::create(info);
        channel = CStreamChannel::create(policy);
        CAssistanceImp::instance()->init(1);
        CAssistanceImp::instance()->setSlot(100000, true);
        ASSERT_EQ(channel->config(ChannelInfo(), consumer.proc()), 0);
        policy->setFrameSource(INAAPolicy::FrameSource(&countPolls));
        ASSERT_EQ(channel->start(channel), 0);
        for (int i = 0; i < 6000 && g_polls == 0; ++i)
            Zolva::Infra::CThread::sleep(5);
        ASSERT_GT(g_polls.load(), 0);
        policy->setFrameSource(INAAPolicy::FrameSource());
        CAssistanceImp::instance()->setSlot(10);
    }
    void TearDown() override { Testing::ManualClock::uninstall(); }

    int tick()
    {
        int state = -1;
        int sent = channel->tick(state);
        lastState = state;
        return sent;
    }

    TSharedPtr<INAAPolicy> policy;
    TSharedPtr<CStreamChannel> channel;
    Consumer consumer;
    int lastState = -1;
};

TEST_F(StreamChannelTest, LargeFrameGoesInSlicesWithinOneTick)
{
    consumer.chunk = 16384;
    INAAPolicy::FramePtr f = frame(1, 40000);
    ASSERT_EQ(policy->pushFrame(f), 0);
    EXPECT_EQ(tick(), 40000);
    EXPECT_EQ(lastState, CStreamChannel::stateRunning);
    EXPECT_EQ(consumer.takeBudgets(), (std::vector<int>{40000, 23616, 7232}));
    EXPECT_EQ(f->seek(0), 40000);
    EXPECT_EQ(consumer.frames.load(), 1);
    EXPECT_EQ(tick(), 0);  // nothing queued
    EXPECT_TRUE(consumer.takeBudgets().empty());
}

TEST_F(StreamChannelTest, ConsumerThatTakesNothingKeepsThePosition)
{
    INAAPolicy::FramePtr f = frame(2, 5000);
    ASSERT_EQ(policy->pushFrame(f), 0);
    consumer.answer = 0;
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(consumer.takeBudgets(), (std::vector<int>{5000, 5000}));
    EXPECT_EQ(f->seek(0), 0);
    consumer.answer.reset();
    consumer.chunk = 1000;
    EXPECT_EQ(tick(), 1000);  // one round: 5000 / 16384 + 1
    EXPECT_EQ(tick(), 1000);
    EXPECT_EQ(consumer.takeBudgets(), (std::vector<int>{5000, 4000}));
    EXPECT_EQ(f->seek(0), 2000);
}

TEST_F(StreamChannelTest, FailedSendDropsTheAllowance)
{
    INAAPolicy::FramePtr f = frame(2, 3000);
    ASSERT_EQ(policy->pushFrame(f), 0);
    consumer.answer = -1;
    EXPECT_EQ(tick(), 3000);
    EXPECT_EQ(f->seek(0), 3000);
    consumer.answer = -5;  // below -1: nothing is counted
    INAAPolicy::FramePtr g = frame(2, 3000);
    ASSERT_EQ(policy->pushFrame(g), 0);
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(g->seek(0), 0);
}

TEST_F(StreamChannelTest, BandwidthLimitPacesByWindow)
{
    ChannelInfo info;
    info.handlePolicy = HdlConstrain;
    info.bandwidth = 8;  // 512 bytes per 500 ms
    ASSERT_EQ(channel->config(info, consumer.proc()), 0);
    INAAPolicy::FramePtr f = frame(2, 2000);
    ASSERT_EQ(policy->pushFrame(f), 0);
    consumer.chunk = 100;
    EXPECT_EQ(tick(), 100);   // one round only with a handler
    EXPECT_EQ(tick(), 100);   // the unsent 412 came back to the window
    Testing::ManualClock::advance(100);
    consumer.chunk = 0;
    EXPECT_EQ(tick(), 312);
    EXPECT_EQ(tick(), 0);     // the window is used up: no offer at all
    EXPECT_EQ(consumer.takeBudgets(), (std::vector<int>{512, 412, 312}));
    Testing::ManualClock::advance(401);
    EXPECT_EQ(tick(), 512);
    EXPECT_EQ(f->seek(0), 1024);
}

TEST_F(StreamChannelTest, EvenPacingSpreadsKeyFrames)
{
    ChannelInfo info;
    info.handlePolicy = HdlUniform;
    info.keyLevel = 1;
    ASSERT_EQ(channel->config(info, consumer.proc()), 0);
    INAAPolicy::FramePtr f = frame(1, 20000);
    ASSERT_EQ(policy->pushFrame(f), 0);
    // Key interval 1 at 25 fps: 40 ms, 4 ticks of 10 ms.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tick(), 5000) << i;
    EXPECT_EQ(f->seek(0), 20000);
    std::lock_guard<std::mutex> lock(consumer.mutex);
    EXPECT_EQ(consumer.lastFlags, (std::vector<bool>{false, false, false, true}));
}

TEST_F(StreamChannelTest, PauseResumeAndClose)
{
    Testing::LogCollector log;
    EXPECT_EQ(channel->start(channel), 0);
    EXPECT_TRUE(log.contains("This channel already started!"));
    EXPECT_EQ(channel->start(TSharedPtr<CStreamChannel>()), -1);
    EXPECT_TRUE(log.contains("different object!"));

    INAAPolicy::FramePtr f = frame(2, 100);
    ASSERT_EQ(policy->pushFrame(f), 0);
    EXPECT_EQ(channel->pause(), 0);
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(lastState, CStreamChannel::statePaused);
    EXPECT_EQ(channel->pause(), 0);
    EXPECT_TRUE(log.contains("Can't pause a channel not in running state!"));
    // Resuming empties the queue.
    EXPECT_EQ(channel->start(channel), 0);
    EXPECT_EQ(policy->frameSize(0), 0);
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(lastState, CStreamChannel::stateRunning);
    EXPECT_EQ(channel->close(), 0);
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(lastState, CStreamChannel::stateClosed);
}

TEST_F(StreamChannelTest, SynchronousModeSendsFromThePush)
{
    ChannelInfo info;
    info.sendMode = SendModeSync;
    // The channel runs already: a new configuration takes effect for the
    // pacing, the synchronous procedure comes with a fresh start.
    TSharedPtr<CStreamChannel> sync = CStreamChannel::create(policy);
    ASSERT_EQ(sync->config(info, consumer.proc()), 0);
    AssistanceOptions o;
    CAssistanceImp::instance()->getOptions(o);
    EXPECT_EQ(o.slot, 50);
    channel->close();
    ASSERT_EQ(sync->start(sync), 0);
    INAAPolicy::FramePtr f = frame(2, 700);
    ASSERT_EQ(policy->pushFrame(f), 0);
    EXPECT_EQ(f->seek(0), 700);  // consumed inside the push
    sync->close();
    INAAPolicy::FramePtr g = frame(2, 700);
    ASSERT_EQ(policy->pushFrame(g), 0);
    EXPECT_EQ(g->seek(0), 0);
}

TEST_F(StreamChannelTest, DumpLines)
{
    ChannelInfo info;
    info.handlePolicy = HdlUniform | HdlConstrain;
    info.bandwidth = 100;
    info.srcMode = 7;
    info.sendMode = SendModeFast;
    ASSERT_EQ(channel->config(info, consumer.proc()), 0);
    Testing::LogCollector log;
    channel->dumpConfigInformation();
    EXPECT_TRUE(log.contains("-      naastat channel config information      -"));
    EXPECT_TRUE(log.contains("-HandlePolicy :HdlUniform HdlConstrain"));
    EXPECT_TRUE(log.contains("-SrcMode      :SrcInvalid"));
    EXPECT_TRUE(log.contains("-Bandwidth    :100 kbps"));
    EXPECT_TRUE(log.contains("-SendMode     :SendModeFast "));
    EXPECT_TRUE(log.contains("-StreamType           :Main"));
    EXPECT_TRUE(log.contains("-Policy(DropFrame)    :YES"));
    EXPECT_TRUE(log.contains("-Policy(AdjustBitrate):NO"));
    EXPECT_TRUE(log.contains("-ResumeSlot           :20000(ms)"));
}

TEST(StreamChannelFlowTest, WorkerDeliversQueuedFrames)
{
    UserInfo info;
    TSharedPtr<INAAPolicy> policy = INAAPolicy::create(info);
    TSharedPtr<CStreamChannel> channel = CStreamChannel::create(policy);
    CAssistanceImp::instance()->init(2);
    CAssistanceImp::instance()->setSlot(2);
    Consumer consumer;
    ASSERT_EQ(channel->config(ChannelInfo(), consumer.proc()), 0);
    ASSERT_EQ(channel->start(channel), 0);
    for (int i = 0; i < 20; ++i) {
        INAAPolicy::FramePtr f = frame(i % 5 == 0 ? 1 : 2, 30000);
        ASSERT_EQ(policy->pushFrame(f), 0);
    }
    for (int i = 0; i < 3000 && consumer.frames < 20; ++i)
        Zolva::Infra::CThread::sleep(10);
    EXPECT_EQ(consumer.frames.load(), 20);
    EXPECT_EQ(consumer.bytes.load(), 600000);
    channel->close();
    // The worker lets the closed channel go at its next round.
    for (int i = 0; i < 3000 && channel.use_count() > 1; ++i)
        Zolva::Infra::CThread::sleep(10);
    EXPECT_EQ(channel.use_count(), 1);
}

}  // namespace

} // namespace vl_test_StreamChannelTest
