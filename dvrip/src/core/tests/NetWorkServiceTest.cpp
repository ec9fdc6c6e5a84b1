#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dvrip/src/DVRIP.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/tests/ServiceFixture.h"
#include "infra/component/ComponentError.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Version.h"
#include "netframework/SockStream.h"
#include "netframework/SslAcceptor.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_NetWorkServiceTest {

using CoreTest::ServiceFixture;

class NetWorkServiceTest : public ServiceFixture {};

TEST_F(NetWorkServiceTest, MoreThan1024Clients)
{
    startService(2, false, 5000);
    runClient("many 1100");
    // Every login ends with its connection.
    for (int i = 0; i < 3000 && m_service->UserConnCount() > 0; ++i)
        ::usleep(10000);
    EXPECT_EQ(m_service->UserConnCount(), 0);
    EXPECT_EQ(m_service->registeredCount(), 0u);
}

TEST_F(NetWorkServiceTest, PreLoginGate)
{
    startService(2, false);
    runClient("gate");
}

TEST_F(NetWorkServiceTest, MaxConnectionsLimitsLogins)
{
    startService(2, false, 3);
    runClient("limit 3");
}

TEST_F(NetWorkServiceTest, SubConnectionBinding)
{
    startService(2, false);
    runClient("subconn 2");
}

TEST_F(NetWorkServiceTest, RepeatedBindingsOfAChannelKeepNoOldSockets)
{
    startService(2, false);
    runClient("subrepeat " + std::to_string(::getpid()));
}

// A replaced sub-socket that a media sender holds stays open for it and is
// closed with its last holder; one that nobody holds is closed at once.
TEST(SubSockTest, ReplacedSocketsCloseWhenNothingUsesThem)
{
    CoreTest::PairConn p;
    auto socketEnd = [](int& peer) {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        peer = fds[1];
        auto* s = new NetFramework::CSockStream;
        s->Attach(fds[0]);
        return s;
    };
    auto isOpen = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };
    int peerA = -1, peerB = -1, peerC = -1;
    NetFramework::CSockStream* a = socketEnd(peerA);
    NetFramework::CSockStream* b = socketEnd(peerB);
    NetFramework::CSockStream* c = socketEnd(peerC);
    const int fdA = a->GetHandle();
    const int fdB = b->GetHandle();

    NetCoreReplaceSubSock(p.c, 1, a);
    EXPECT_TRUE(NetCoreHoldSubSock(p.c, a));
    EXPECT_TRUE(NetCoreHoldSubSock(p.c, a));
    NetFramework::CSockStream other;
    EXPECT_FALSE(NetCoreHoldSubSock(p.c, &other));  // no sub-socket of the connection

    NetCoreReplaceSubSock(p.c, 1, b);
    EXPECT_TRUE(isOpen(fdA)) << "held by its sender";
    pollfd end{peerA, POLLIN, 0};  // but its peer sees the end of the link
    EXPECT_EQ(::poll(&end, 1, 10000), 1);
    char byte;
    EXPECT_EQ(::recv(peerA, &byte, 1, MSG_DONTWAIT), 0);
    NetCoreReplaceSubSock(p.c, 1, c);
    EXPECT_FALSE(isOpen(fdB)) << "nobody held it";
    EXPECT_EQ(p.c->retiredSubsocks.size(), 1u);

    NetCoreReleaseSubSock(p.c, a);
    EXPECT_TRUE(isOpen(fdA));
    NetCoreReleaseSubSock(p.c, a);
    EXPECT_FALSE(isOpen(fdA)) << "closed with its last holder";
    EXPECT_TRUE(p.c->retiredSubsocks.empty());
    EXPECT_EQ(p.c->subsock[1], c);
    for (int fd : {peerA, peerB, peerC})
        ::close(fd);
}

TEST_F(NetWorkServiceTest, OneAddressFloodingWithoutLoginsKeepsItsBound)
{
    startService(2, false);
    runClient("peercap 2");
}

TEST_F(NetWorkServiceTest, ConnectionsWithoutLoginEndAtTheLoginTimeOut)
{
    startService(2, false);
    struct Restore {
        ~Restore() { setNetCoreLoginTimeout(kDefaultLoginTimeoutSec); }
    } restore;
    setNetCoreLoginTimeout(2);
    runClient("logintimeout 2");
}

TEST_F(NetWorkServiceTest, SecondLinkOfALoginCountsAsLoggedInWhileItLasts)
{
    startService(2, false);
    struct Restore {
        ~Restore() { setNetCoreLoginTimeout(kDefaultLoginTimeoutSec); }
    } restore;
    setNetCoreLoginTimeout(2);
    runClient("secondlink 2 2");
}

// Stands in for the dynamic link manager: greets the link over the socket
// it is handed and keeps it.
std::vector<std::unique_ptr<NetFramework::CSock>> g_dynamicLinks;

bool attachDynamicLink(uint32_t connId, uint64_t, NetFramework::CSock* sock)
{
    if (sock->GetType() != NetFramework::CSock::SOCK_KIND_SSL)
        return false;
    const std::string hello = "DYNAMIC-" + std::to_string(connId);
    if (sockSend(sock, reinterpret_cast<const uint8_t*>(hello.data()), static_cast<uint32_t>(hello.size())) !=
        static_cast<int>(hello.size()))
        return false;
    g_dynamicLinks.emplace_back(sock);
    return true;
}

// A real TLS client logs in over the in-band handshake; a static and a
// dynamic sub-link of its session run their own handshakes and are bound.
TEST_F(NetWorkServiceTest, InBandTls)
{
    startService(2, true);
    setNetCoreDynamicAttachProc(&attachDynamicLink);
    runClient("tls");
    m_service->stop();
    g_dynamicLinks.clear();
}

TEST_F(NetWorkServiceTest, StalledHandshakesHoldOnlyThemselves)
{
    startService(2, true);
    runClient("tlsstall 16 " + std::to_string(::getpid()));
}

// A broken handshake ends only its own connection. The handshake in
// progress beside the broken ones must not meet its time-out however slowly
// a busy machine lets them end: the service thread that serves them reads a
// limit that no run reaches (set while no service thread runs).
TEST_F(NetWorkServiceTest, BrokenHandshakesEndOnlyThemselves)
{
    startService(2, true);
    NetFramework::CSslAcceptor* acceptor = m_service->getSslAcceptor();
    ASSERT_NE(acceptor, nullptr);
    m_service->stop();
    const int32_t limitMs = 3600 * 1000;
    acceptor->SetOption(NetFramework::Module_Timeout, 1, &limitMs);
    struct Restore {
        CNetWorkService* service;
        NetFramework::CSslAcceptor* acceptor;
        ~Restore()
        {
            service->stop();
            acceptor->SetOption(NetFramework::Module_Timeout, 0, nullptr);
        }
    } restore{m_service, acceptor};
    ASSERT_NO_FATAL_FAILURE(startListening());
    runClient("tlsbad");
}

// A raw client: connects and waits until the service registered it.
int connectClient(CNetWorkService* service, uint16_t port, size_t registered)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    for (int i = 0; i < 3000 && service->registeredCount() < registered; ++i)
        ::usleep(10000);
    EXPECT_EQ(service->registeredCount(), registered);
    return fd;
}

TEST_F(NetWorkServiceTest, IdleRule)
{
    startService(2, false);
    int quiet = connectClient(m_service, m_port, 1);
    int busy = connectClient(m_service, m_port, 2);
    m_service->onConnStateTimer(0);
    // Data between the ticks keeps a connection. A login, so that its
    // answer shows the service has read it before the next tick.
    CoreTest::writeAll(busy, CoreTest::message(0xA0));
    ASSERT_EQ(CoreTest::readExactly(busy, 32).size(), 32u);
    EXPECT_FALSE(CoreTest::closedWithin(quiet, 0));
    m_service->onConnStateTimer(0);
    EXPECT_TRUE(CoreTest::closedWithin(quiet, 10000));
    EXPECT_FALSE(CoreTest::closedWithin(busy, 300));
    m_service->onConnStateTimer(0);
    EXPECT_TRUE(CoreTest::closedWithin(busy, 10000));
    for (int i = 0; i < 1000 && m_service->registeredCount() > 0; ++i)
        ::usleep(10000);
    EXPECT_EQ(m_service->registeredCount(), 0u);
    ::close(quiet);
    ::close(busy);
}

// Stopped from another thread while it serves a login, the service ends its
// connections; started again it serves on its new port, round after round.
TEST_F(NetWorkServiceTest, StopWhileServingAndStartAgain)
{
    startService(2, false);
    for (int round = 0; round < 4; ++round) {
        int client = connectClient(m_service, m_port, 1);
        ASSERT_NE(login(client), 0u);
        std::thread stopper([this] { EXPECT_TRUE(m_service->stop()); });
        while (m_service->isRunning())
            std::this_thread::yield();
        stopper.join();
        EXPECT_TRUE(CoreTest::closedWithin(client, 10000)) << "round " << round;
        ::close(client);
        EXPECT_EQ(m_service->registeredCount(), 0u);
        ASSERT_NO_FATAL_FAILURE(startListening());
    }
}

// A start hook of the tests: no two starts run their hooks at once, nor
// one while the service runs. It calls start or stop itself when a case
// asks for it.
std::atomic<int> g_hooksInside{0};
std::atomic<int> g_hookRuns{0};
std::atomic<bool> g_hooksMet{false};
enum class HookCall { none, start, stop };
std::atomic<HookCall> g_hookCall{HookCall::none};
std::atomic<bool> g_hookCallResult{false};

void watchStart()
{
    if (g_hooksInside.fetch_add(1) != 0 || CNetWorkService::instance()->isRunning())
        g_hooksMet = true;
    ++g_hookRuns;
    switch (g_hookCall.exchange(HookCall::none)) {
    case HookCall::start:
        g_hookCallResult = CNetWorkService::instance()->start();
        break;
    case HookCall::stop:
        g_hookCallResult = CNetWorkService::instance()->stop();
        break;
    case HookCall::none:
        break;
    }
    g_hooksInside.fetch_sub(1);
}

// A start while the service runs does nothing; a start or stop that a
// start hook calls is not waited for: a start there does nothing, a stop
// makes the start undo itself, and no service thread is left behind it.
TEST_F(NetWorkServiceTest, AStartRunsItsHooksOnceAndAHookMayStartOrStop)
{
    ASSERT_TRUE(CNetWorkService::addStartHook(&watchStart));
    startService(2, false);
    int runs = g_hookRuns.load();
    EXPECT_FALSE(m_service->start());
    EXPECT_EQ(g_hookRuns.load(), runs);

    struct Case {
        const char* label;
        HookCall call;
        bool started;
        bool callResult;
    };
    const Case cases[] = {
        {"a start from a hook", HookCall::start, true, false},
        {"a stop from a hook", HookCall::stop, false, true},
    };
    for (const Case& k : cases) {
        EXPECT_TRUE(m_service->stop()) << k.label;
        runs = g_hookRuns.load();
        g_hookCall = k.call;
        EXPECT_EQ(m_service->start(), k.started) << k.label;
        EXPECT_EQ(g_hookCallResult.load(), k.callResult) << k.label;
        EXPECT_EQ(g_hookRuns.load(), runs + 1) << k.label;
        EXPECT_EQ(m_service->isRunning(), k.started) << k.label;
        EXPECT_EQ(m_service->isThreadOver(), !k.started) << k.label;
    }
    // Still of use after the undone start.
    ASSERT_NO_FATAL_FAILURE(startListening());
    const int client = connectClient(m_service, m_port, 1);
    EXPECT_NE(login(client), 0u);
    ::close(client);
    EXPECT_FALSE(g_hooksMet.load());
}

// Starts and stops from several threads at once, beside hand-overs through
// the point of a core that may be ending or gone meanwhile. Starts take
// turns; once the last stop has returned no service thread is left; each
// handed-over connection was adopted and closed with its core, or refused
// and closed at once: none stays registered or open.
TEST_F(NetWorkServiceTest, StartsStopsAndHandOversMeetSafely)
{
    ASSERT_TRUE(CNetWorkService::addStartHook(&watchStart));
    startService(2, false);
    const NetCoreIoHandlers handlers = CoreTest::serviceHandlers();
    CoreTest::Loopback loopback;
    constexpr int kRounds = 10;
    constexpr int kCallsPerThread = 12;
    constexpr int kMaxHandOvers = 200;
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<bool> callsDone{false};
        std::vector<std::thread> callers;
        for (int t = 0; t < 4; ++t) {
            callers.emplace_back([this, t] {
                for (int i = 0; i < kCallsPerThread; ++i) {
                    if ((i + t) % 2 == 0)
                        m_service->start();
                    else
                        m_service->stop();
                }
            });
        }
        std::vector<int> clients;
        std::thread handOver([&] {
            // Half of them through a point taken just now, the others
            // through one kept from before, whose core may have ended.
            std::weak_ptr<NetCoreHandOver> point;
            for (int i = 0; i < kMaxHandOvers && !callsDone.load(); ++i) {
                if (i % 2 == 0)
                    point = m_service->handOverPoint();
                auto [client, fd] = loopback.pair();
                const int result = NetCoreAddPortReuseHandler(fd, point, handlers, nullptr, 0, nullptr);
                EXPECT_TRUE(result == 0 || result == -1) << result;
                clients.push_back(client);
            }
        });
        for (std::thread& t : callers)
            t.join();
        callsDone = true;
        handOver.join();
        EXPECT_TRUE(m_service->stop());
        EXPECT_FALSE(m_service->isRunning()) << "round " << round;
        EXPECT_TRUE(m_service->isThreadOver()) << "round " << round;
        EXPECT_EQ(m_service->registeredCount(), 0u) << "round " << round;
        for (int client : clients) {
            EXPECT_TRUE(CoreTest::closedWithin(client, 10000)) << "round " << round;
            ::close(client);
        }
    }
    EXPECT_FALSE(g_hooksMet.load());
    // One more hand-over through a point of a core that has ended.
    ASSERT_NO_FATAL_FAILURE(startListening());
    const std::weak_ptr<NetCoreHandOver> point = m_service->handOverPoint();
    ASSERT_FALSE(point.expired());
    EXPECT_TRUE(m_service->stop());
    auto [client, fd] = loopback.pair();
    EXPECT_EQ(NetCoreAddPortReuseHandler(fd, point, handlers, nullptr, 0, nullptr), -1);
    EXPECT_TRUE(CoreTest::closedWithin(client, 10000));
    EXPECT_EQ(m_service->registeredCount(), 0u);
    ::close(client);
}

TEST_F(NetWorkServiceTest, KickOutAndAddressChange)
{
    startService(2, false);
    int a = connectClient(m_service, m_port, 1);
    int b = connectClient(m_service, m_port, 2);
    CoreTest::writeAll(a, CoreTest::message(0xA0));
    ASSERT_EQ(CoreTest::readExactly(a, 32).size(), 32u);
    conn* logged = nullptr;
    for (int i = 0; i < 30000 && logged == nullptr; ++i) {
        logged = m_service->findLoginConnBySeq(1000);
        ::usleep(1000);
    }
    ASSERT_NE(logged, nullptr);
    EXPECT_TRUE(m_service->insertConnSeqUsrID(7, 1000));
    EXPECT_FALSE(m_service->insertConnSeqUsrID(7, 1001));
    EXPECT_FALSE(m_service->kickOutUserID(8));
    EXPECT_TRUE(m_service->kickOutUserID(7));
    EXPECT_TRUE(CoreTest::closedWithin(a, 10000));
    for (int i = 0; i < 1000 && m_service->registeredCount() > 1; ++i)
        ::usleep(10000);
    uint32_t seq = 0;
    EXPECT_FALSE(m_service->getConnSeq(7, seq));  // removed with its connection

    // A new address of the default interface closes every connection but
    // those of client type 7.
    int c = connectClient(m_service, m_port, 2);
    CoreTest::writeAll(b, CoreTest::message(0xA0));
    ASSERT_EQ(CoreTest::readExactly(b, 32).size(), 32u);
    conn* seven = nullptr;
    for (int i = 0; i < 30000 && seven == nullptr; ++i) {
        seven = m_service->findLoginConnBySeq(1001);
        ::usleep(1000);
    }
    ASSERT_NE(seven, nullptr);
    seven->clientType = 7;
    Json::Value network;
    network["DefaultInterface"] = "eth0";
    network["eth0"]["IPAddress"] = "10.9.8.7";
    int options = 0;
    m_service->OnConfigNetwork(network, options);
    EXPECT_TRUE(CoreTest::closedWithin(c, 10000));
    EXPECT_FALSE(CoreTest::closedWithin(b, 300));
    ::close(a);
    ::close(b);
    ::close(c);
}

// A login's user-id entry goes with its login connection only: a link
// that carries the login's sequence id without being the login (a sub-link
// before its binding, an auto-register link) leaves it in place.
TEST_F(NetWorkServiceTest, OnlyTheLoginConnectionRemovesItsUserEntry)
{
    startService(2, false);
    constexpr uint32_t kSequence = 4242;
    struct Case {
        const char* label;
        int32_t kind;
        uint32_t loggedIn;
        uint32_t sequence;
        bool removes;
    };
    const Case cases[] = {
        {"static sub-link before its binding", connKindStaticSub, 0, kSequence, false},
        {"dynamic sub-link before its binding", connKindDynamicSub, 0, kSequence, false},
        {"static sub-link in its TLS handshake", connKindStaticSubTls, 0, kSequence, false},
        {"dynamic sub-link in its TLS handshake", connKindDynamicSubTls, 0, kSequence, false},
        {"auto-register link", connKindMain, 0, kSeqAutoRegister, false},
        {"the login connection", connKindMain, 1, kSequence, true},
        // It joined a link, then logged in with the same bytes: the entry is
        // its own login's, which no other connection ends.
        {"a sub-link that logged in itself", connKindDynamicSub, 1, kSequence, true},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(m_service->insertConnSeqUsrID(7, kSequence)) << k.label;
        ASSERT_TRUE(m_service->insertConnSeqUsrID(8, kSeqAutoRegister)) << k.label;
        conn* c = NetCoreNewConn();
        ASSERT_EQ(CNetWorkService::NetCoreIoInit(c), 0);
        c->kind = k.kind;
        c->ulConnSequenceFlag = k.sequence;
        // The teardown counts a logged-in connection out of the users.
        if (k.loggedIn == 1) {
            ASSERT_TRUE(m_service->SetUserConnCount(true));
        }
        c->loggedIn = k.loggedIn;
        CNetWorkService::NetCoreIoFini(c);
        NetCoreFreeConn(c);
        uint32_t sequence = 0;
        EXPECT_EQ(m_service->getConnSeq(7, sequence), !k.removes) << k.label;
        EXPECT_TRUE(m_service->getConnSeq(8, sequence)) << k.label;
        m_service->deleteConnSeqUsrID(kSequence);
        m_service->deleteConnSeqUsrID(kSeqAutoRegister);
    }
}

// A dynamic sub-link that asks for TLS the service does not offer fails
// before it is bound; its login can still be kicked out by user id.
TEST_F(NetWorkServiceTest, AFailedSubLinkLeavesItsLoginsKickOut)
{
    startService(2, false);
    int main = connectClient(m_service, m_port, 1);
    const uint32_t sequence = login(main);
    ASSERT_NE(sequence, 0u);
    ASSERT_TRUE(m_service->insertConnSeqUsrID(42, sequence));

    int sub = connectClient(m_service, m_port, 2);
    std::vector<uint8_t> request = CoreTest::message(0xF1, "", {{12, CoreTest::kFakeDynamicTlsLink}});
    writeLE32(request.data() + 8, sequence);
    writeLE32(request.data() + 16, 99);
    CoreTest::writeAll(sub, request);
    const std::vector<uint8_t> answer = CoreTest::readExactly(sub, 32);
    ASSERT_EQ(answer.size(), 32u);
    EXPECT_EQ(answer[14], 0);
    EXPECT_TRUE(CoreTest::closedWithin(sub, 10000));
    for (int i = 0; i < 1000 && m_service->registeredCount() > 1; ++i)
        ::usleep(10000);
    ASSERT_EQ(m_service->registeredCount(), 1u);

    EXPECT_TRUE(m_service->kickOutUserID(42));
    EXPECT_TRUE(CoreTest::closedWithin(main, 10000));
    ::close(main);
    ::close(sub);
}

// A login that records its user id, as the device's own login does.
constexpr int kFirstUserId = 500;
std::atomic<int> g_nextUserId{kFirstUserId};
class UserRecordingLogin : public CoreTest::CFakeLogin {
public:
    using CoreTest::CFakeLogin::CFakeLogin;

protected:
    void loggedIn() override
    {
        CNetWorkService::instance()->insertConnSeqUsrID(g_nextUserId++, m_OprConn->ulConnSequenceFlag);
    }
};

COperation* makeUserRecordingLogin(conn* c)
{
    return new UserRecordingLogin(c);
}

// A connection that asks to be a media link of a login and logs in itself
// with the same bytes fails to bind and ends: its own login's user entry
// goes with it, the first login's stays and can still be kicked out.
TEST_F(NetWorkServiceTest, AJoinAndALoginInTheSameBytesLeaveNoUserEntryBehind)
{
    g_nextUserId = kFirstUserId;
    startService(2, false);
    setCompatHandlerMaker(compatSlotUserLogin, &makeUserRecordingLogin);
    int main = connectClient(m_service, m_port, 1);
    const uint32_t sequence = login(main);
    ASSERT_NE(sequence, 0u);
    uint32_t got = 0;
    ASSERT_TRUE(m_service->getConnSeq(kFirstUserId, got));
    ASSERT_EQ(got, sequence);

    int sub = connectClient(m_service, m_port, 2);
    std::vector<uint8_t> bytes = CoreTest::message(0xF1, "", {{12, 1}, {13, 1}});
    writeLE32(bytes.data() + 8, sequence);
    const std::vector<uint8_t> ownLogin = CoreTest::message(0xA0);
    bytes.insert(bytes.end(), ownLogin.begin(), ownLogin.end());
    CoreTest::writeAll(sub, bytes);
    const std::vector<uint8_t> answers = CoreTest::readExactly(sub, 64);
    ASSERT_EQ(answers.size(), 64u);
    EXPECT_EQ(answers[0], 0xF1);
    EXPECT_EQ(answers[14], 0);
    EXPECT_EQ(answers[32], 0xB0);
    EXPECT_NE(readLE32(answers.data() + 32 + 16), sequence);
    EXPECT_TRUE(CoreTest::closedWithin(sub, 10000));
    for (int i = 0; i < 1000 && m_service->registeredCount() > 1; ++i)
        ::usleep(10000);
    ASSERT_EQ(m_service->registeredCount(), 1u);
    EXPECT_FALSE(m_service->getConnSeq(kFirstUserId + 1, got)) << "the second login's entry outlived it: " << got;
    EXPECT_TRUE(m_service->getConnSeq(kFirstUserId, got));
    EXPECT_TRUE(m_service->kickOutUserID(kFirstUserId));
    EXPECT_TRUE(CoreTest::closedWithin(main, 10000));
    for (int i = 0; i < 1000 && m_service->registeredCount() > 0; ++i)
        ::usleep(10000);
    EXPECT_FALSE(m_service->getConnSeq(kFirstUserId, got));
    ::close(main);
    ::close(sub);
}

TEST_F(NetWorkServiceTest, ConfigurationReactions)
{
    startService(2, false);
    Json::Value table;
    table["TCPPort"] = 4321;
    table["UDPPort"] = 0;
    table["MaxConnections"] = 10;
    int options = 0;
    m_service->onConfigDVRIP(table, options);
    EXPECT_EQ(options & 2, 2);
    EXPECT_EQ(m_service->listenPort(), m_port);  // the listener stays until a restart
    options = 0;
    m_service->onConfigDVRIP(table, options);
    EXPECT_EQ(options, 0);

    // "LoginTimeout": seconds; 0 or less turns it off, anything but an
    // integer keeps the default.
    const std::pair<Json::Value, uint32_t> timeouts[] = {
        {Json::Value(5), 5u}, {Json::Value(0), 0u}, {Json::Value(-3), 0u}, {Json::Value("5"), 60u}, {Json::Value(), 60u}};
    for (const auto& t : timeouts) {
        Json::Value withTimeout = table;
        withTimeout["LoginTimeout"] = t.first;
        m_service->onConfigDVRIP(withTimeout, options);
        EXPECT_EQ(getNetCoreLoginTimeout(), t.second) << t.first.toStyledString();
    }

    struct Case {
        int tcp;
        int udp;
        int max;
        bool valid;
    };
    const Case cases[] = {{37777, 37778, 10, true}, {0, 37778, 10, false}, {5, 5, 10, false},
                          {70000, 1, 10, false},    {1, 2, -1, false},      {40000, 40001, 10, true},
                          // Ports of other services, and each of the device's two in the other's place.
                          {5000, 40001, 10, false}, {40000, 80, 10, false}, {37778, 40001, 10, false},
                          {40000, 37777, 10, false}, {37800, 37778, 10, false}};
    for (const Case& c : cases) {
        Json::Value t;
        t["TCPPort"] = c.tcp;
        t["UDPPort"] = c.udp;
        t["MaxConnections"] = c.max;
        options = 0;
        m_service->validateDVRIP(t, options);
        EXPECT_EQ((options & 0x20) == 0, c.valid) << c.tcp << " " << c.udp;
    }
    options = 0;
    m_service->validateDVRIP(Json::Value("text"), options);
    EXPECT_EQ(options & 0x20, 0x20);

    Json::Value qos;
    qos["LiveVideo"] = 1;
    m_service->onConfigQos(qos, options);
    Json::Value got;
    ASSERT_TRUE(m_service->getQosConfig(got));
    EXPECT_EQ(got["LiveVideo"].asInt(), 1);
}

TEST_F(NetWorkServiceTest, NetConfigStorage)
{
    startService(2, false);
    NetConfig in;
    in.sendBufKB = 4096;
    in.sendBufKB2 = 100;
    in.keyLen = 17;
    in.mode = 2;
    in.maxBufBytes = 0;
    ASSERT_TRUE(m_service->setNetConfig(in));
    NetConfig out;
    ASSERT_TRUE(m_service->getNetConfig(out));
    EXPECT_EQ(out.sendBufKB, 2048);
    EXPECT_EQ(out.sendBufKB2, 100);
    EXPECT_EQ(out.keyLen, 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.key), 10), "mbvhxlzkda");
    EXPECT_EQ(out.maxBufBytes, 2097152u);
    EXPECT_EQ(dvripVersionByte(), 0x58);
    EXPECT_EQ(getNetCoreSettings().sendBufKB, 2048u);

    in.keyLen = 3;
    std::memcpy(in.key, "abc", 3);
    in.maxBufBytes = 1000;
    m_service->setNetConfig(in);
    m_service->getNetConfig(out);
    EXPECT_EQ(out.keyLen, 3);
    EXPECT_EQ(getNetCoreSettings().maxBufBytes, 1000u);
}

TEST(NetCoreSocketTest, AcceptedSocketOptions)
{
    NetCoreSettings settings;
    settings.sendBufKB = 64;
    setNetCoreSettings(settings);
    NetCoreContext* ctx = NetCoreInit();
    ASSERT_NE(ctx, nullptr);
    NetCoreIoHandlers handlers;
    handlers.onRead = &NetCoreIoProcess;
    ASSERT_EQ(NetCoreAddHandler(ctx, handlers, nullptr), 0);
    uint16_t port = NetCoreListenPort(ctx);
    ASSERT_NE(port, 0);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    for (int i = 0; i < 100 && ctx->nactive < 2; ++i)
        NetCorePoll(ctx, 100);
    ASSERT_EQ(ctx->nactive, 2);
    conn* c = ctx->conns;  // newest first
    int s = c->sock->GetHandle();
    auto opt = [&](int level, int name) {
        int v = -1;
        socklen_t len = sizeof v;
        ::getsockopt(s, level, name, &v, &len);
        return v;
    };
    EXPECT_EQ(opt(IPPROTO_TCP, TCP_NODELAY), 1);
    EXPECT_EQ(opt(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(opt(IPPROTO_TCP, TCP_KEEPIDLE), 60);
    EXPECT_EQ(opt(IPPROTO_TCP, TCP_KEEPINTVL), 5);
    EXPECT_EQ(opt(SOL_SOCKET, SO_SNDBUF), 2 * 64 * 1024);  // the kernel doubles what it is given
    EXPECT_STREQ(c->peerIp, "127.0.0.1");
    EXPECT_EQ(c->accepted, 1u);
    EXPECT_EQ(c->activity.load(), 1);
    EXPECT_EQ(c->kind, connKindMain);
    ::close(fd);
    for (int i = 0; i < 100 && ctx->nactive > 1; ++i)
        NetCorePoll(ctx, 100);
    EXPECT_EQ(ctx->nactive, 1);  // the peer's close removed it
    NetCoreFini(ctx);
}

TEST(NetCoreSocketTest, MappedAddressesReadDotted)
{
    int listener = ::socket(AF_INET6, SOCK_STREAM, 0);
    int off = 0;
    ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 a6{};
    a6.sin6_family = AF_INET6;
    a6.sin6_addr = in6addr_any;
    socklen_t len = sizeof a6;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a6), sizeof a6), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a6), &len);
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a4{};
    a4.sin_family = AF_INET;
    a4.sin_port = a6.sin6_port;
    a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a4), sizeof a4), 0);
    int accepted = ::accept(listener, nullptr, nullptr);
    char text[128];
    NetCorePeerAddress(accepted, text, sizeof text);
    EXPECT_STREQ(text, "127.0.0.1");
    ::close(accepted);
    ::close(client);
    ::close(listener);
}

TEST(DVRIPFacadeTest, LookupVersionAndStubs)
{
    CoreTest::TempWorkDir dir;
    CoreTest::initLocalDevice(dir, 0);
    initDVRIPFactory();
    initDVRIPFactory();
    initCompactFactories();
    Component::TComPtr<IDVRIP> a = Component::getLocalInstance<IDVRIP>();
    Component::TComPtr<IDVRIP> b = Component::getLocalInstance<IDVRIP>();
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    Infra::CVersion v = a->getVersion();
    EXPECT_STREQ(v.name, "DVRIP");
    EXPECT_EQ(v.major, 1);
    EXPECT_EQ(v.minor, 0);
    Infra::setLastError(0);
    EXPECT_FALSE(a->reserved9());
    EXPECT_EQ(Infra::getLastError(), Component::errorNotImplemented);
}

TEST(DVRIPMagicBoxTest, ChannelCountWithoutProductDefinition)
{
    CoreTest::TempWorkDir dir;
    CoreTest::initLocalDevice(dir, 0);
    EXPECT_EQ(CDVRIPMagicBox::instance()->getChannelCount(), 0);
    EXPECT_EQ(CDVRIPMagicBox::instance()->getLocalChannelCount(), 0);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
