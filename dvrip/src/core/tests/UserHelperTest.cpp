#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dvrip/src/core/Filter.h"
#include "dvrip/src/core/LoggedInSeqRegistry.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "infra/component/Component.h"
#include "infra/infra3/Time.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_UserHelperTest {

TEST(UserHelperTest, LogoutAndAddress)
{
    CoreTest::TempWorkDir dir;
    CoreTest::initLocalDevice(dir, 0);
    CUserHelper user;
    EXPECT_EQ(user.getLastError(), CUserHelper::loginRunning);
    EXPECT_FALSE(user.hasUser());
    EXPECT_FALSE(user.logout());  // nobody to log out
    std::string address;
    EXPECT_FALSE(user.getClientAddress(address));
    EXPECT_FALSE(user.checkAuthority("Monitor_01"));

    Component::ServerInfo info{};
    info.address = "192.0.2.7";
    info.userName = "admin";
    Component::TComPtr<Component::IClient> client =
        Component::getComponentInstance<Component::IClient>(info, Component::localClassId, Component::emptyServerInfo);
    ASSERT_TRUE(client);
    user.setUser(client);
    client = Component::TComPtr<Component::IClient>();
    EXPECT_TRUE(user.hasUser());
    EXPECT_TRUE(user.getClientAddress(address));
    EXPECT_EQ(address, "192.0.2.7");
    EXPECT_TRUE(user.checkAuthority("Monitor_01"));  // the device's one user holds every right
    user.logout();
    EXPECT_FALSE(user.hasUser());
}

TEST(UdpSendTest, SendsWholeDatagrams)
{
    int rx = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(rx, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::getsockname(rx, reinterpret_cast<sockaddr*>(&addr), &len);
    int tx = ::socket(AF_INET, SOCK_DGRAM, 0);
    const uint8_t data[] = "datagram";
    EXPECT_EQ(DvrNetUdpSend(tx, data, sizeof data, &addr), static_cast<int>(sizeof data));
    uint8_t got[64];
    EXPECT_EQ(::recv(rx, got, sizeof got, 0), static_cast<ssize_t>(sizeof data));
    EXPECT_EQ(DvrNetUdpSend(tx, data, 0, &addr), 0);
    EXPECT_EQ(DvrNetUdpSend(-1, data, sizeof data, &addr), -1);
    sockaddr_in none = addr;
    none.sin_addr.s_addr = 0;
    EXPECT_EQ(DvrNetUdpSend(tx, data, sizeof data, &none), -1);
    EXPECT_EQ(DvrNetUdpSend(tx, data, sizeof data, nullptr), -1);
    ::close(tx);
    ::close(rx);
}

CoreTest::Capture* g_adopted;

int adoptInit(conn* c)
{
    c->loggedIn = 1;
    g_adopted->install(c);
    return 0;
}

// The hand-over's thread only queues the connection: the next poll cycle
// of the service frames the bytes it brought and lists it (reading them,
// and the admission, look at connections only that thread writes). A
// connection still queued when the core ends is closed with it.
TEST(PortReuseTest, HandedOverBytesAreFramedByTheNextPollCycle)
{
    CoreTest::Capture capture;
    g_adopted = &capture;
    NetCoreContext* ctx = NetCoreInit();
    CoreTest::PairConn pair;  // only for a connected socket
    int fd = ::dup(pair.c->sock->GetHandle());
    std::vector<uint8_t> first = CoreTest::message(0xA0, "x");
    std::vector<uint8_t> second = CoreTest::message(0x11);
    std::vector<uint8_t> bytes = first;
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.resize(bytes.size() - 3);  // the second is incomplete
    NetCoreIoHandlers handlers;
    handlers.onInit = &adoptInit;
    handlers.onRead = &NetCoreIoProcess;
    ASSERT_EQ(NetCoreAddPortReuseHandler(fd, NetCoreHandOverPoint(ctx), handlers, bytes.data(), bytes.size(), nullptr),
              0);
    EXPECT_TRUE(capture.messages.empty());
    EXPECT_EQ(ctx->nactive, 0);
    NetCorePoll(ctx, 0);
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(capture.messages[0], first);
    EXPECT_EQ(ctx->nactive, 1);
    EXPECT_EQ(ctx->conns->bufLen, second.size() - 3);
    EXPECT_EQ(NetCoreAddPortReuseHandler(-1, NetCoreHandOverPoint(ctx), handlers, nullptr, 0, nullptr), -1);
    // Queued, never adopted: the end of the core closes its socket.
    CoreTest::PairConn other;
    ASSERT_EQ(
        NetCoreAddPortReuseHandler(other.c->sock->Detach(), NetCoreHandOverPoint(ctx), handlers, nullptr, 0, nullptr),
        0);
    NetCoreFini(ctx);
    EXPECT_EQ(capture.messages.size(), 1u);
    EXPECT_TRUE(CoreTest::closedWithin(other.peer, 10000));
}

// A connection made by the hand-over (onInit) and ended again (onFini): the
// service's registry stands for them.
std::atomic<int> g_handedOverLive{0};

int countInit(conn*)
{
    ++g_handedOverLive;
    return 0;
}

void countFini(conn*)
{
    --g_handedOverLive;
}

// Whoever hands over keeps the core's point, not the core: through a point
// whose core has ended (a hand-over in progress still holding it) or is
// gone, a connection is refused, closed and ended at once.
TEST(PortReuseTest, AHandOverAfterTheCoreEndedIsClosed)
{
    NetCoreIoHandlers handlers;
    handlers.onInit = &countInit;
    handlers.onFini = &countFini;
    handlers.onRead = &NetCoreIoProcess;
    for (bool pointHeld : {true, false}) {
        NetCoreContext* ctx = NetCoreInit();
        ASSERT_NE(ctx, nullptr);
        const std::weak_ptr<NetCoreHandOver> point = NetCoreHandOverPoint(ctx);
        std::shared_ptr<NetCoreHandOver> holder = pointHeld ? point.lock() : nullptr;
        NetCoreFini(ctx);
        EXPECT_EQ(point.expired(), !pointHeld);
        CoreTest::PairConn pair;  // only for a connected socket
        std::vector<uint8_t> login = CoreTest::message(0xA0);
        EXPECT_EQ(NetCoreAddPortReuseHandler(pair.c->sock->Detach(), point, handlers, login.data(), login.size(),
                                             nullptr),
                  -1)
            << pointHeld;
        EXPECT_TRUE(CoreTest::closedWithin(pair.peer, 10000)) << pointHeld;
        EXPECT_EQ(g_handedOverLive.load(), 0) << pointHeld;
    }
}

// The service's registry of connections as its other threads walk it: a
// handed-over connection enters it in onInit, on the thread of the
// hand-over and before its core adopts it, and leaves it in onFini.
std::mutex g_registryLock;
std::vector<conn*> g_registry;

int registryInit(conn* c)
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    g_registry.push_back(c);
    return 0;
}

void registryFini(conn* c)
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    g_registry.erase(std::remove(g_registry.begin(), g_registry.end(), c), g_registry.end());
}

// A thread that walks the registry (an address change closing every
// connection, the activity timer) may ask a handed-over connection to close
// while the service thread adopts it: nothing orders the two but the
// registry's lock, which the adoption does not take. The close is served.
TEST(PortReuseTest, ACloseAskedWhileTheCoreAdoptsAHandOverIsServed)
{
    NetCoreIoHandlers handlers;
    handlers.onInit = &registryInit;
    handlers.onFini = &registryFini;
    handlers.onRead = &NetCoreIoProcess;
    NetCoreContext* ctx = NetCoreInit();
    ASSERT_NE(ctx, nullptr);
    CoreTest::PairConn pair;  // only for a connected socket
    ASSERT_EQ(NetCoreAddPortReuseHandler(pair.c->sock->Detach(), NetCoreHandOverPoint(ctx), handlers, nullptr, 0,
                                         nullptr),
              0);
    // The walker tells that it is done by a flag that orders nothing, as
    // the other threads of the service order nothing with its poll cycle.
    std::atomic<bool> asked{false};
    std::thread walker([&] {
        {
            std::lock_guard<std::mutex> guard(g_registryLock);
            for (conn* c : g_registry)
                connRequestClose(c);
        }
        asked.store(true, std::memory_order_relaxed);
    });
    while (!asked.load(std::memory_order_relaxed))
        std::this_thread::yield();
    for (int i = 0; i < 1000; ++i) {
        NetCorePoll(ctx, 10);
        std::lock_guard<std::mutex> guard(g_registryLock);
        if (g_registry.empty())
            break;
    }
    walker.join();
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        EXPECT_TRUE(g_registry.empty());
    }
    EXPECT_TRUE(CoreTest::closedWithin(pair.peer, 10000));
    NetCoreFini(ctx);
}

// The login that the filter of a handed-over connection ends when it sees
// a message, as the service thread may while the thread of the hand-over
// frames the bytes it brought.
conn* g_endingLogin = nullptr;

int32_t endLogin(tagFilterObject*, tagMsgHdr*)
{
    if (g_endingLogin != nullptr)
        DestroyConn(g_endingLogin);
    g_endingLogin = nullptr;
    return filterConsumed;
}

int adoptLinkInit(conn* c)
{
    auto* f = new tagFilterObject;
    f->name = "EndLogin";
    f->priority = 50;
    f->callback = &endLogin;
    f->cleanup = [](tagFilterObject* x) { delete x; };
    DvrNetRegisterFilter(c, f);
    return 0;
}

// A handed-over connection whose bytes carry a call of a login of its
// address is that login's second link once it is added, unless the login
// ended in between: then it waits for a login of its own, its time-out
// running.
TEST(PortReuseTest, AHandedOverCallMarksASecondLinkOnlyOfALoginThatLasts)
{
    NetCoreContext* ctx = NetCoreInit();
    ASSERT_NE(ctx, nullptr);
    uint32_t sequence = 7300;
    for (bool loginEnds : {false, true}) {
        ++sequence;
        conn* login = NetCoreNewConn();
        std::snprintf(login->peerIp, sizeof login->peerIp, "127.0.0.1");
        login->loggedIn = 1;
        login->ulConnSequenceFlag = sequence;
        add_conn_to_ctx(ctx, login);
        LoggedInSeqRegistry::insert(sequence);

        CoreTest::PairConn pair;  // only for a connected socket of that address
        const int fd = ::dup(pair.c->sock->GetHandle());
        std::vector<uint8_t> call = CoreTest::message(0xF6, "{}");
        writeLE32(call.data() + 24, sequence);
        g_endingLogin = loginEnds ? login : nullptr;
        NetCoreIoHandlers handlers;
        handlers.onInit = &adoptLinkInit;
        handlers.onRead = &NetCoreIoProcess;
        ASSERT_EQ(
            NetCoreAddPortReuseHandler(fd, NetCoreHandOverPoint(ctx), handlers, call.data(), call.size(), nullptr), 0);
        NetCorePoll(ctx, 0);
        conn* link = ctx->conns;  // newest first
        EXPECT_FALSE(connCloseRequested(link)) << loginEnds;
        EXPECT_EQ(link->secondLinkOf, loginEnds ? 0u : sequence) << loginEnds;
        std::vector<conn*> expired;
        {
            Infra::CGuard guard(ctx->lock);
            ctx->admission.expire(Infra::CTime::getCurrentMilliSecond() + 3600000, 1000, expired);
        }
        EXPECT_EQ(expired.size(), loginEnds ? 1u : 0u) << loginEnds;
        DestroyConn(link);
        if (!loginEnds)
            DestroyConn(login);
        EXPECT_FALSE(LoggedInSeqRegistry::find(sequence));
    }
    NetCoreFini(ctx);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
