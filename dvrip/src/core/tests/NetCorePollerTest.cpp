#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "dvrip/src/core/NetCorePoller.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_NetCorePollerTest {

struct Pair {
    Pair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fd), 0); }
    ~Pair()
    {
        for (int f : fd) {
            if (f >= 0)
                ::close(f);
        }
    }
    int fd[2] = {-1, -1};
};

using Maker = NetCorePoller* (*)();

// Both waits behave alike: the core may run on either.
class NetCorePollerTest : public ::testing::TestWithParam<Maker> {
protected:
    std::unique_ptr<NetCorePoller> poller{GetParam()()};
    std::vector<NetCorePoller::Ready> ready;
};

TEST_P(NetCorePollerTest, ReportsWhatIsReadyWithItsTag)
{
    ASSERT_NE(poller, nullptr);
    Pair quiet, talking;
    int tagQuiet = 0, tagTalking = 0;
    ASSERT_TRUE(poller->watch(quiet.fd[0], NetCorePoller::eventIn, &tagQuiet));
    ASSERT_TRUE(poller->watch(talking.fd[0], NetCorePoller::eventIn, &tagTalking));
    EXPECT_EQ(poller->watchedCount(), 2u);
    EXPECT_EQ(poller->wait(0, ready), 0);

    ASSERT_EQ(::write(talking.fd[1], "x", 1), 1);
    ASSERT_EQ(poller->wait(5000, ready), 1);
    EXPECT_EQ(ready[0].tag, &tagTalking);
    EXPECT_EQ(ready[0].events & NetCorePoller::eventIn, NetCorePoller::eventIn);

    // Level-triggered: unread bytes are reported again; a changed interest
    // (and tag) applies at once.
    int other = 0;
    ASSERT_TRUE(poller->watch(talking.fd[0], NetCorePoller::eventOut, &other));
    ASSERT_EQ(poller->wait(5000, ready), 1);
    EXPECT_EQ(ready[0].tag, &other);
    EXPECT_EQ(ready[0].events, NetCorePoller::eventOut);

    poller->forget(talking.fd[0]);
    poller->forget(talking.fd[0]);  // twice is nothing
    EXPECT_EQ(poller->watchedCount(), 1u);
    EXPECT_EQ(poller->wait(0, ready), 0);
}

TEST_P(NetCorePollerTest, HangUpIsReportedWhateverTheInterest)
{
    ASSERT_NE(poller, nullptr);
    Pair p;
    int tag = 0;
    ASSERT_TRUE(poller->watch(p.fd[0], NetCorePoller::eventOut, &tag));
    ::close(p.fd[1]);
    p.fd[1] = -1;
    ASSERT_EQ(poller->wait(5000, ready), 1);
    EXPECT_NE(ready[0].events & (NetCorePoller::eventHangUp | NetCorePoller::eventError), 0u);
}

TEST_P(NetCorePollerTest, WakeupEndsAWaitAndIsNotReported)
{
    ASSERT_NE(poller, nullptr);
    Pair p;
    int tag = 0;
    ASSERT_TRUE(poller->watch(p.fd[0], NetCorePoller::eventIn, &tag));
    std::thread waker([&] { poller->wakeup(); });
    // Without the wake-up this waits the full minute.
    EXPECT_EQ(poller->wait(60000, ready), 0);
    waker.join();
    // Consumed: the next wait only looks and finds nothing.
    EXPECT_EQ(poller->wait(0, ready), 0);
}

INSTANTIATE_TEST_SUITE_P(Waits, NetCorePollerTest,
                         ::testing::Values(&NetCorePoller::createEpoll, &NetCorePoller::createPoll),
                         [](const ::testing::TestParamInfo<Maker>& info) {
                             return std::string(info.index == 0 ? "Epoll" : "Poll");
                         });

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
