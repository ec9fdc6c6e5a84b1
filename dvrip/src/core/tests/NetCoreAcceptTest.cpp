// The DVRIP listener when the process runs out of descriptors: accept fails
// while the connection stays queued, and the listener must rest rather than
// try again on every poll cycle, serve the others meanwhile and take the
// queued connection by itself once a descriptor is free.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

#include "dvrip/src/core/NetCore.h"
#include "infra/infra3/PrintLog.h"
#include "netframework/Sock.h"
#include "tests/support/DescriptorFill.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_NetCoreAcceptTest {

std::atomic<int> g_acceptFailures{0};

bool countAcceptFailures(const char* line)
{
    if (std::strstr(line, "accept failed") != nullptr)
        ++g_acceptFailures;
    return true;
}

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

uint16_t localPort(int fd)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
}

// The peer's port of the newest accepted connection; 0 when there is none.
uint16_t newestPeerPort(const NetCoreContext* ctx)
{
    const conn* c = ctx->conns;
    if (c == nullptr || c->accepted != 1 || c->sock == nullptr)
        return 0;
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getpeername(c->sock->GetHandle(), reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return 0;
    return ntohs(a.sin_port);
}

// Polls until `done` holds; false after 600 cycles of at most 100 ms.
template <class F>
bool pollUntil(NetCoreContext* ctx, F done)
{
    for (int i = 0; i < 600 && !done(); ++i)
        NetCorePoll(ctx, 100);
    return done();
}

TEST(NetCoreAcceptTest, ListenerOutOfDescriptorsRestsServesTheOthersAndResumesByItself)
{
    // Every accept failure is heard, whatever its level.
    const int printLevel = Infra::getPrintLevel();
    Infra::setPrintLevel(Infra::printLevelDebug);
    Infra::attachPrint(Infra::PrintListener(&countAcceptFailures));
    NetCoreContext* ctx = NetCoreInit();
    ASSERT_NE(ctx, nullptr);
    NetCoreIoHandlers handlers;
    handlers.onRead = &NetCoreIoProcess;
    ASSERT_EQ(NetCoreAddHandler(ctx, handlers, nullptr), 0);
    const sockaddr_in server = loopback(NetCoreListenPort(ctx));

    // A connection being served (what runs while the table is full runs
    // once before: see DescriptorFill.h), and one that will wait in the
    // listen queue.
    const int served = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(served, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
    ASSERT_TRUE(pollUntil(ctx, [&] { return ctx->nactive == 2; }));
    conn* servedConn = ctx->conns;
    const int queued = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(queued, 0);

    g_acceptFailures = 0;
    TestSupport::CDescriptorFill fill;
    ASSERT_TRUE(fill.fill());
    ASSERT_EQ(::connect(queued, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);

    // Cycles that only look: a listener that tried again in each would fail
    // in each. A resting one fails once per pause.
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000; ++i)
        NetCorePoll(ctx, 0);
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    const int failures = g_acceptFailures.load();
    EXPECT_GE(failures, 1);
    EXPECT_LE(failures, 2 + elapsedMs / 50) << "accept failures in 2000 poll cycles of " << elapsedMs << " ms";
    EXPECT_EQ(ctx->nactive, 2);

    // The served connection is still read.
    ASSERT_EQ(::send(served, "0123456789", 10, MSG_NOSIGNAL), 10);
    EXPECT_TRUE(pollUntil(ctx, [&] { return servedConn->bufLen == 10; }));
    // Descriptors come free, and nothing else arrives: the listener looks
    // again on its own and takes the queued connection.
    fill.release();
    EXPECT_TRUE(pollUntil(ctx, [&] { return newestPeerPort(ctx) == localPort(queued); }));

    Infra::detachPrint(Infra::PrintListener(&countAcceptFailures));
    Infra::setPrintLevel(printLevel);
    ::close(served);
    ::close(queued);
    NetCoreFini(ctx);
}

}  // namespace vl_test_NetCoreAcceptTest
}  // namespace DVRIP
}  // namespace Zolva
