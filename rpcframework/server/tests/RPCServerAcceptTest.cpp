// The JSON-RPC listener when the process runs out of descriptors: accept
// fails while the connection stays queued, and the listener must rest
// rather than be handed to a reactor thread again at once, leave the
// sessions served meanwhile and take the queued connection by itself once
// a descriptor is free.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

#include "infra/infra3/PrintLog.h"
#include "rpcframework/server/RPCServer.h"
#include "rpcframework/server/SessionManager.h"
#include "rpcframework/server/tests/RPCServerFixture.h"
#include "tests/support/DescriptorFill.h"

namespace Zolva {
namespace RPCFramework {
namespace Test {
namespace vl_test_RPCServerAcceptTest {

std::atomic<int> g_acceptFailures{0};

bool countAcceptFailures(const char* line)
{
    if (std::strstr(line, "accept failed") != nullptr)
        ++g_acceptFailures;
    return true;
}

using RPCServerAcceptTest = RPCServerFixture;

TEST_F(RPCServerAcceptTest, ListenerOutOfDescriptorsRestsServesTheSessionsAndResumesByItself)
{
    // Every accept failure is heard, whatever its level.
    const int printLevel = Infra::getPrintLevel();
    Infra::setPrintLevel(Infra::printLevelDebug);
    Infra::attachPrint(Infra::PrintListener(&countAcceptFailures));
    // A logged-in session that needs no descriptor of its own, and a
    // connection that will wait in the listen queue.
    CInprocPeer* peer = new CInprocPeer;
    peer->session = CRPCServer::CreateInprocSession(peer->GetID());
    ASSERT_TRUE(peer->login());
    Json::Value ping;
    ping["method"] = "idleTest.ping";
    ping["params"] = 7;
    const int sessionsBefore = CSessionManager::instance()->sessionCount();
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(m_port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // What runs while the table is full runs once before (see
    // DescriptorFill.h): a call, and a connection accepted and ended.
    EXPECT_EQ(peer->call(ping)["params"]["echo"], 7);
    const int first = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(first, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
    ASSERT_TRUE(waitFor([&] { return CSessionManager::instance()->sessionCount() == sessionsBefore + 1; }));
    ::close(first);
    ASSERT_TRUE(waitFor([&] { return CSessionManager::instance()->sessionCount() == sessionsBefore; }));
    const int queued = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(queued, 0);

    g_acceptFailures = 0;
    TestSupport::CDescriptorFill fill;
    ASSERT_TRUE(fill.fill());
    ASSERT_EQ(::connect(queued, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);

    // A listener handed back at once would fail thousands of times here; a
    // resting one fails once per pause. The session is answered meanwhile.
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(peer->call(ping)["params"]["echo"], 7);
        sleepMs(100);
    }
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    const int failures = g_acceptFailures.load();
    EXPECT_GE(failures, 1);
    EXPECT_LE(failures, 2 + elapsedMs / 50) << "accept failures in " << elapsedMs << " ms";
    Infra::detachPrint(Infra::PrintListener(&countAcceptFailures));
    Infra::setPrintLevel(printLevel);

    // Descriptors come free without any new connection: the queued one is
    // taken, and new ones are served.
    fill.release();
    EXPECT_TRUE(waitFor([&] { return CSessionManager::instance()->sessionCount() == sessionsBefore + 1; }));
    EXPECT_EQ(runPython("login"), 0);

    ::close(queued);
    peer->finish();
    delete peer;
}

}  // namespace vl_test_RPCServerAcceptTest
}  // namespace Test
}  // namespace RPCFramework
}  // namespace Zolva
