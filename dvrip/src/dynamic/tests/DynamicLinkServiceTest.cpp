// Dynamic links beside the running network service: the allowance their
// requests lend an address and its end with them, and the lock order of the
// core where admission, link binding and auto-registration meet.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/core/CompatFilter.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/dynamic/NetDynamicManager.h"
#include "dvrip/src/dynamic/NetDynamicProc.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/ServiceFixture.h"
#include "dvrip/src/tests/TlsTestClient.h"
#include "netframework/SockStream.h"
#include "netframework/SslAcceptor.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_DynamicLinkServiceTest {

using CoreTest::ServiceFixture;
using CoreTest::Loopback;
using CoreTest::serviceHandlers;

constexpr size_t kPeerBound = CPeerAdmission::kMaxUnauthenticatedPerPeer;
constexpr size_t kMediaLinks = 3;  // two channels and the general link
// How long the test waits for what the service does next: long enough that
// only a hang reaches it on a loaded machine.
constexpr int kWaitMs = 60000;

class DynamicLinkServiceTest : public ServiceFixture {
protected:
    ~DynamicLinkServiceTest() override { setNetCoreLoginTimeout(kDefaultLoginTimeoutSec); }

    // Starts the service (with TLS offered when `tls`) with dynamic links
    // joined by real 0xF4 requests and nothing expiring meanwhile (nor a
    // handshake the test holds open while it takes other steps), and logs
    // a connection in: that connection, its login's sequence id and the
    // hand-over point of the core.
    void startWithLogin(int& main, uint32_t& sequence, std::weak_ptr<NetCoreHandOver>& point, bool tls = false)
    {
        setCompatHandlerMaker(compatSlotConfigUpdate, &makeConfigUpdate);
        startService(2, tls);
        initDynamicLinks();
        setNetCoreLoginTimeout(3600);
        if (tls) {
            // Set before any connection comes: the service reads it when a
            // handshake starts.
            NetFramework::CSslAcceptor* acceptor = getNetCoreSslAcceptor();
            ASSERT_NE(acceptor, nullptr);
            const int32_t limitMs = 3600 * 1000;
            ASSERT_EQ(acceptor->SetOption(NetFramework::Module_Timeout, 1, &limitMs), 0);
        }
        main = Loopback::connectTo(m_port);
        sequence = login(main);
        ASSERT_NE(sequence, 0u);
        ASSERT_NE(m_service->findLoginConnBySeq(sequence), nullptr);
        point = m_service->handOverPoint();
        ASSERT_FALSE(point.expired());
    }

    // The text of a 0xF4 join of link `id` of the login `sequence`.
    static std::string joinRequest(uint32_t sequence, unsigned id, bool tls)
    {
        return "TransactionID:1\r\nMethod:GetParameterNames\r\n"
               "ParameterName:Zolva.Device.Network.ControlConnection.AckSubChannel\r\nSessionID:" +
               std::to_string(sequence) + "\r\nConnectionID:" + std::to_string(id) + "\r\n" +
               (tls ? "Encrypt:1\r\n" : "") + "\r\n";
    }

    // A new connection that joins link `id` of the login `sequence` and
    // has read the answer, which says it joined.
    int join(uint32_t sequence, unsigned id, bool tls)
    {
        const int fd = Loopback::connectTo(m_port);
        CoreTest::writeAll(fd, CoreTest::message(0xF4, joinRequest(sequence, id, tls)));
        // The plain answer, whole, before any handshake.
        const std::vector<uint8_t> head = CoreTest::readExactly(fd, kDvripHeaderSize, kWaitMs);
        EXPECT_EQ(head.size(), kDvripHeaderSize);
        if (head.size() == kDvripHeaderSize) {
            const std::vector<uint8_t> text = CoreTest::readExactly(fd, hdrExtLen(head.data()), kWaitMs);
            EXPECT_NE(std::string(text.begin(), text.end()).find("FaultCode:OK"), std::string::npos);
        }
        return fd;
    }

    // The join's TLS handshake completes (within a limit only a hang
    // reaches).
    static void completeHandshake(int fd)
    {
        DVRIPTest::TlsClient client(fd);
        int state = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (state == 0 && std::chrono::steady_clock::now() < deadline) {
            state = client.step();
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 10);
        }
        EXPECT_EQ(state, 1);
    }

    // The join's TLS handshake fails: no client hello comes (an alert, then
    // the close).
    static void breakHandshake(int fd)
    {
        CoreTest::writeAll(fd, std::vector<uint8_t>(64, 0x41));
        EXPECT_TRUE(CoreTest::closedAfterAnswers(fd));
    }

    static bool holdsSocket(unsigned id)
    {
        CNetDynamicProc* proc = CNetDynamicManager::instance()->SearchProc(id);
        return proc != nullptr && proc->sockHandle() >= 0;
    }
};

// The links a login asked for lend its address room for their connections
// only while they may still come: once the login time-out has passed the
// address is back at its own bound.
TEST_F(DynamicLinkServiceTest, UnjoinedLinksLendTheirAddressRoomUntilTheLoginTimeOut)
{
    startService(2, false);
    initDynamicLinks();
    // Nothing expires while the bursts are counted.
    setNetCoreLoginTimeout(3600);
    const int main = Loopback::connectTo(m_port);
    const uint32_t sequence = login(main);
    ASSERT_NE(sequence, 0u);
    constexpr size_t kLinks = 20;
    const int session = static_cast<int>(sequence);
    for (size_t i = 0; i < kLinks; ++i) {
        unsigned id = 0;
        int port = 0;
        ASSERT_EQ(CNetDynamicManager::instance()->AddConnection(0, &id, &port, nullptr, &session), 1);
    }
    const size_t bound = kPeerBound + kMediaLinks + kLinks;
    std::vector<int> first;
    for (size_t i = 0; i <= bound; ++i)
        first.push_back(Loopback::connectTo(m_port));
    // One beyond: the oldest goes, the others stay.
    EXPECT_TRUE(CoreTest::closedWithin(first[0], kWaitMs));
    EXPECT_EQ(login(main), sequence);
    for (size_t i = 1; i < first.size(); ++i)
        EXPECT_FALSE(CoreTest::closedWithin(first[i], 0)) << i;

    // The time-out passes: the links and the connections that never came
    // to them end.
    setNetCoreLoginTimeout(1);
    for (size_t i = 1; i < first.size(); ++i)
        EXPECT_TRUE(CoreTest::closedWithin(first[i], kWaitMs)) << i;
    ASSERT_TRUE(TestSupport::waitFor([&] { return CNetDynamicManager::instance()->sessionLinks(session) == 0; }));

    setNetCoreLoginTimeout(3600);
    std::vector<int> second;
    for (size_t i = 0; i < bound; ++i)
        second.push_back(Loopback::connectTo(m_port));
    for (size_t i = 0; i < kLinks; ++i)
        EXPECT_TRUE(CoreTest::closedWithin(second[i], kWaitMs)) << i;
    EXPECT_EQ(login(main), sequence);
    for (size_t i = kLinks; i < second.size(); ++i)
        EXPECT_FALSE(CoreTest::closedWithin(second[i], 0)) << i;
    for (int fd : first)
        ::close(fd);
    for (int fd : second)
        ::close(fd);
    ::close(main);
}

// Joins that ask for TLS ("Encrypt:1"), over the wire: one whose handshake
// fails ends only itself. A second join answered while the first is in its
// handshake binds when the first fails; a link whose only join failed
// waits again (its address may hold a connection for it) and a later join
// binds; one nobody joins again ends at the login time-out.
TEST_F(DynamicLinkServiceTest, ATlsJoinWhoseHandshakeFailsEndsOnlyItself)
{
    int main = -1;
    uint32_t sequence = 0;
    std::weak_ptr<NetCoreHandOver> point;
    ASSERT_NO_FATAL_FAILURE(startWithLogin(main, sequence, point, true));
    const int session = static_cast<int>(sequence);
    CNetDynamicManager& links = *CNetDynamicManager::instance();
    unsigned shared = 0;
    unsigned retried = 0;
    unsigned abandoned = 0;
    int port = 0;
    ASSERT_EQ(links.AddConnection(0, &shared, &port, nullptr, &session), 1);
    ASSERT_EQ(links.AddConnection(0, &retried, &port, nullptr, &session), 1);
    ASSERT_EQ(links.AddConnection(0, &abandoned, &port, nullptr, &session), 1);
    EXPECT_EQ(links.unboundLinks(session), 3);

    const int first = join(sequence, shared, true);
    const int second = join(sequence, shared, true);
    breakHandshake(first);
    EXPECT_EQ(links.unboundLinks(session), 2);
    completeHandshake(second);
    EXPECT_TRUE(TestSupport::waitFor([&] { return holdsSocket(shared); }));

    for (unsigned id : {retried, abandoned}) {
        const int failed = join(sequence, id, true);
        breakHandshake(failed);
        ::close(failed);
    }
    // Both wait again, as links nobody joined.
    EXPECT_EQ(links.unboundLinks(session), 2);
    const int again = join(sequence, retried, true);
    completeHandshake(again);
    EXPECT_TRUE(TestSupport::waitFor([&] { return holdsSocket(retried); }));

    setNetCoreLoginTimeout(1);
    EXPECT_TRUE(TestSupport::waitFor([&] { return links.SearchProc(abandoned) == nullptr; }));
    EXPECT_TRUE(holdsSocket(shared));
    EXPECT_TRUE(holdsSocket(retried));
    links.DeleteSession(session);
    for (int fd : {first, second, again, main})
        ::close(fd);
}

// A join whose connection then carries a login of its own in the same
// bytes (here handed over with its socket, so that both are framed in one
// cycle) fails to bind, as its login names another session: its join ends,
// whatever session that login made, and the link waits again; a later join
// binds.
TEST_F(DynamicLinkServiceTest, AJoinFollowedByALoginEndsItsJoinWhenItFails)
{
    int main = -1;
    uint32_t sequence = 0;
    std::weak_ptr<NetCoreHandOver> point;
    ASSERT_NO_FATAL_FAILURE(startWithLogin(main, sequence, point));
    const int session = static_cast<int>(sequence);
    unsigned id = 0;
    int port = 0;
    ASSERT_EQ(CNetDynamicManager::instance()->AddConnection(0, &id, &port, nullptr, &session), 1);
    const std::string ack = joinRequest(sequence, id, false);
    std::vector<uint8_t> bytes = CoreTest::message(0xF4, ack);
    const std::vector<uint8_t> second = CoreTest::message(0xA0);
    bytes.insert(bytes.end(), second.begin(), second.end());
    Loopback loopback;
    auto [client, fd] = loopback.pair();
    ASSERT_EQ(NetCoreAddPortReuseHandler(fd, point, serviceHandlers(), bytes.data(), bytes.size(), nullptr), 0);
    // Its answers, then its close.
    EXPECT_TRUE(CoreTest::closedAfterAnswers(client));
    EXPECT_EQ(CNetDynamicManager::instance()->sessionLinks(session), 1);
    EXPECT_EQ(CNetDynamicManager::instance()->unboundLinks(session), 1);
    const int retry = join(sequence, id, false);
    EXPECT_TRUE(TestSupport::waitFor([&] { return holdsSocket(id); }));
    // The login that joined stays.
    EXPECT_EQ(login(main), sequence);
    CNetDynamicManager::instance()->DeleteSession(session);
    ::close(retry);
    ::close(client);
    ::close(main);
}

// The three paths that once formed a cycle of locks, driven at once: an
// admission beyond the bound of an address with a login (handed-over
// connections, which ask the dynamic links of that login), a link
// registration (which looks the login up in the service's registry) and an
// auto-register connection (added to the core under that registry's lock).
// The service thread admits the handed-over connections and registers the
// links; links are made and ended, and auto-register connections added, on
// threads of their own. A deadlock stops them: the test fails when they do
// not all finish; under ThreadSanitizer a lock taken against the order shows
// as an inversion even where one thread takes both sides.
TEST_F(DynamicLinkServiceTest, AdmissionLinkBindingAndAutoRegistrationMeetWithoutDeadlock)
{
    int main = -1;
    uint32_t sequence = 0;
    std::weak_ptr<NetCoreHandOver> point;
    ASSERT_NO_FATAL_FAILURE(startWithLogin(main, sequence, point));
    const int session = static_cast<int>(sequence);
    // Links its connections may be on their way to.
    for (int i = 0; i < 4; ++i) {
        unsigned id = 0;
        int port = 0;
        ASSERT_EQ(CNetDynamicManager::instance()->AddConnection(0, &id, &port, nullptr, &session), 1);
    }

    constexpr int kRounds = 300;
    std::atomic<int> finished{0};
    std::mutex doneLock;
    std::condition_variable done;
    auto finish = [&] {
        std::lock_guard<std::mutex> guard(doneLock);
        ++finished;
        done.notify_all();
    };

    std::vector<int> handedOverClients;
    std::thread handOver([&] {
        Loopback loopback;
        const NetCoreIoHandlers handlers = serviceHandlers();
        // Every fourth brings a call of a session nobody holds, which
        // closes it while it is framed, before it is in the list.
        std::vector<uint8_t> guess = CoreTest::message(0xF6, "{}");
        writeLE32(guess.data() + 24, sequence + 1);
        std::deque<int> clients;
        for (int i = 0; i < kRounds; ++i) {
            auto [client, fd] = loopback.pair();
            const bool guessing = i % 4 == 3;
            EXPECT_EQ(NetCoreAddPortReuseHandler(fd, point, handlers, guessing ? guess.data() : nullptr,
                                                 guessing ? guess.size() : 0, nullptr),
                      0);
            clients.push_back(client);
            // The address stays beyond its bound without running the test
            // out of descriptors.
            if (clients.size() > 3 * kPeerBound) {
                ::close(clients.front());
                clients.pop_front();
            }
        }
        handedOverClients.assign(clients.begin(), clients.end());
        finish();
    });
    // Joins through the service: the join looks the login up under the link
    // map lock, and the service thread hands the socket to the link at the
    // end of its cycle.
    std::atomic<int> bound{0};
    std::thread bind([&] {
        std::deque<std::pair<unsigned, int>> links;
        for (int i = 0; i < kRounds; ++i) {
            unsigned id = 0;
            int port = 0;
            if (CNetDynamicManager::instance()->AddConnection(0, &id, &port, nullptr, &session) != 1)
                continue;
            const int fd = Loopback::connectTo(m_port);
            const std::string ack = joinRequest(sequence, id, false);
            CoreTest::writeAll(fd, CoreTest::message(0xF4, ack));
            // Its answer, or its close when a burst took it first.
            CoreTest::readExactly(fd, kDvripHeaderSize, kWaitMs);
            links.emplace_back(id, fd);
            // Ended a few rounds later: the service has bound it by then.
            if (links.size() > 4) {
                CNetDynamicProc* proc = CNetDynamicManager::instance()->SearchProc(links.front().first);
                if (proc != nullptr && proc->sockHandle() >= 0)
                    ++bound;
                CNetDynamicManager::instance()->DeleteConnection(links.front().first);
                ::close(links.front().second);
                links.pop_front();
            }
        }
        for (const auto& link : links) {
            CNetDynamicManager::instance()->DeleteConnection(link.first);
            ::close(link.second);
        }
        finish();
    });
    std::thread autoRegister([&] {
        Loopback loopback;
        for (int i = 0; i < kRounds; ++i) {
            auto [client, fd] = loopback.pair();
            if (!m_service->registreAutoRegConn(5, 1, fd, "127.0.0.1"))
                ::close(fd);
            m_service->closeAutoRegConn(5);
            ::close(client);
        }
        finish();
    });

    bool all = false;
    {
        std::unique_lock<std::mutex> guard(doneLock);
        all = done.wait_for(guard, std::chrono::seconds(180), [&] { return finished.load() == 3; });
    }
    if (!all) {
        ADD_FAILURE() << "admission, link binding and auto-registration stopped: a deadlock";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    handOver.join();
    bind.join();
    autoRegister.join();

    // The paths did meet: links were bound, and the address went beyond
    // its bound. The service still serves.
    EXPECT_GT(bound.load(), 0);
    EXPECT_EQ(login(main), sequence);
    m_service->closeAutoRegConn(-1);
    for (int fd : handedOverClients)
        ::close(fd);
    ::close(main);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
