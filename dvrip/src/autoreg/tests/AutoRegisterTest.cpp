#include <algorithm>
#include <deque>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dvrip/src/autoreg/AutoRegLinkHost.h"
#include "dvrip/src/autoreg/AutoRegisterManager.h"
#include "dvrip/src/autoreg/IDNSManager.h"
#include "dvrip/src/tests/DeviceFixture.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "dvrip/src/tests/PlatformListener.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/PrintLog.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_AutoRegisterTest {

using DVRIPTest::PlatformListener;

uint64_t g_ms = 1000000;
uint64_t testClock()
{
    return g_ms;
}

// The network service as the tests see it: links handed over, messages
// queued, closes asked for.
class FakeHost : public IAutoRegLinkHost {
public:
    struct Link {
        int index;
        int link;
        int fd;
        std::string address;
    };
    struct Sent {
        int index;
        int link;
        std::string bytes;
    };

    ~FakeHost() override
    {
        for (const Link& l : links) {
            ::close(l.fd);
        }
    }
    bool registreAutoRegConn(int index, int link, int fd, const char* address) override
    {
        if (refuse) {
            return false;
        }
        links.push_back(Link{index, link, fd, address});
        return true;
    }
    bool closeAutoRegConn(int index) override
    {
        closes.push_back(index);
        for (size_t i = 0; i < links.size(); ++i) {
            if (index == -1 || links[i].index == index) {
                ::close(links[i].fd);
                links.erase(links.begin() + static_cast<long>(i));
                return true;
            }
        }
        return false;
    }
    bool sendAutoRegConn(int index, int link, const uint8_t* data, size_t length) override
    {
        sent.push_back(Sent{index, link, std::string(reinterpret_cast<const char*>(data), length)});
        return true;
    }

    std::vector<Link> links;
    std::vector<Sent> sent;
    std::vector<int> closes;
    bool refuse = false;
};

// The registration message as the platform must see it.
std::string detectMessage(const std::string& deviceId)
{
    std::string m(32, '\0');
    m[0] = static_cast<char>(0xB4);
    m[4] = 64;
    m[8] = 7;
    m[17] = 1;
    std::string id = deviceId;
    id.resize(64, '\0');
    return m + id;
}

std::string minorMessage(const std::string& deviceId, uint32_t count, uint32_t dynamicId)
{
    std::string m(32, '\0');
    m[0] = static_cast<char>(0xB4);
    m[2] = static_cast<char>(count >> 8);
    m[4] = 64;
    m[8] = 7;
    for (int i = 0; i < 4; ++i) {
        m[24 + i] = static_cast<char>(dynamicId >> (8 * i));
    }
    m[28] = static_cast<char>(count);
    std::string id = deviceId;
    id.resize(64, '\0');
    return m + id;
}

class FakeDns : public DVRIPTest::TFake<NetProtocol::IDNSManager> {
public:
    bool getAddrInfo(const char* name, int family, std::string& ip, int, int, int) override
    {
        asked.push_back(std::string(name) + "/" + std::to_string(family));
        if (family == 1 && std::string(name) == "platform.example") {
            ip = "::1";
            return v6;
        }
        if (family == 0 && std::string(name) == "platform.example" && !v6) {
            ip = "127.0.0.1";
            return true;
        }
        return false;
    }
    std::vector<std::string> asked;
    bool v6 = false;
};

std::deque<std::tuple<uint32_t, std::string, int>> g_requests;
bool takeRequest(uint32_t& id, std::string& address, int& port)
{
    if (g_requests.empty()) {
        return false;
    }
    std::tie(id, address, port) = g_requests.front();
    g_requests.pop_front();
    return true;
}
void putBack(uint32_t id, const std::string& address, int port)
{
    g_requests.emplace_back(id, address, port);
}

class AutoRegisterTest : public DVRIPTest::DeviceFixture {
protected:
    void SetUp() override
    {
        writeFile("ProductDefinition.ini", "[InputChannel]\r\nMaxLocalChannel=4\r\nMaxNetChannel=0\r\n");
        DeviceFixture::SetUp();
        Infra::setPrintLevel(2);
        g_ms = 1000000;
    }
    void writeFile(const std::string& name, const std::string& text) { LocalTest::writeFile(m_dir.file(name), text); }

    // "DVRIP" with the servers given as {address, port}.
    Json::Value dvrip(const std::vector<std::pair<std::string, int>>& servers, bool enable = true,
                      const char* deviceId = "DEV-0001")
    {
        Json::Value t;
        t["TCPPort"] = 37777;
        t["UDPPort"] = 37778;
        t["MaxConnections"] = 10;
        t["RegisterServer"]["Enable"] = enable;
        t["RegisterServer"]["DeviceID"] = deviceId;
        Json::Value list(Json::arrayValue);
        for (const auto& s : servers) {
            Json::Value e;
            e["Address"] = s.first;
            e["Port"] = s.second;
            list.append(e);
        }
        t["RegisterServer"]["Servers"] = list;
        return t;
    }

    // Polls (the clock moving `stepMs` per poll) until the condition holds.
    template <class Pred>
    bool pollUntil(CAutoRegisterManager& manager, Pred pred, uint64_t stepMs = 10000, int rounds = 500)
    {
        for (int i = 0; i < rounds; ++i) {
            if (pred()) {
                return true;
            }
            manager.poll();
            g_ms += stepMs;
            ::usleep(2000);
        }
        return pred();
    }

    FakeHost m_host;
};

// Registered links get the detect message every 30 s, three times; then
// the task drops the link and waits for its close before it registers anew.
TEST_F(AutoRegisterTest, DetectMessagesAndBudget)
{
    PlatformListener platform;
    ASSERT_TRUE(setTable("DVRIP", dvrip({{"127.0.0.1", platform.port()}})));
    CAutoRegisterManager manager(&m_host);
    manager.setClock(&testClock);
    ASSERT_TRUE(pollUntil(manager, [&] { return manager.taskState(0) == CAutoRegTask::detectPlatform; }));
    ASSERT_EQ(m_host.links.size(), 1u);
    EXPECT_EQ(m_host.links[0].index, 0);
    EXPECT_EQ(m_host.links[0].link, 0);
    EXPECT_EQ(m_host.links[0].address, "127.0.0.1");
    EXPECT_GE(platform.accept(), 0);

    manager.poll(); // the first detect goes out at once
    ASSERT_EQ(m_host.sent.size(), 1u);
    EXPECT_EQ(m_host.sent[0].bytes, detectMessage("DEV-0001"));
    EXPECT_EQ(m_host.sent[0].link, 0);
    g_ms += 29999;
    manager.poll();
    EXPECT_EQ(m_host.sent.size(), 1u);
    g_ms += 1;
    manager.poll();
    EXPECT_EQ(m_host.sent.size(), 2u);
    g_ms += 30000;
    manager.poll();
    EXPECT_EQ(m_host.sent.size(), 3u);
    g_ms += 30000;
    manager.poll(); // budget spent: disconnect
    EXPECT_EQ(m_host.sent.size(), 3u);
    EXPECT_EQ(manager.taskState(0), CAutoRegTask::disconnect);
    manager.poll();
    EXPECT_EQ(manager.taskState(0), CAutoRegTask::justWait);
    EXPECT_EQ(m_host.closes, std::vector<int>{0});
    EXPECT_TRUE(m_host.links.empty());

    // The close reaches the manager: a fresh start with a fresh budget.
    manager.onConnClosed(0);
    EXPECT_EQ(manager.taskState(0), CAutoRegTask::registerMajor);
    ASSERT_TRUE(pollUntil(manager, [&] { return manager.taskState(0) == CAutoRegTask::detectPlatform; }));
    for (int i = 0; i < 3; ++i) {
        g_ms += 30000;
        manager.poll();
    }
    EXPECT_EQ(m_host.sent.size(), 6u);
}

// A link counts as registered only once its connect has completed: with
// nothing listening no link is handed over; once the platform listens the
// task registers.
TEST_F(AutoRegisterTest, OnlyCompletedConnectsRegister)
{
    int port;
    {
        PlatformListener probe;
        port = probe.port();
    }
    ASSERT_TRUE(setTable("DVRIP", dvrip({{"127.0.0.1", port}})));
    CAutoRegisterManager manager(&m_host);
    manager.setClock(&testClock);
    for (int i = 0; i < 20; ++i) {
        manager.poll();
        g_ms += 10000;
        ::usleep(2000);
    }
    EXPECT_TRUE(m_host.links.empty());
    EXPECT_EQ(manager.taskState(0), CAutoRegTask::registerMajor);
}

// A connect still under way is not a link: with the platform's accept queue
// full the connect hangs, and nothing is handed over until it completes.
TEST_F(AutoRegisterTest, PendingConnectIsNotALink)
{
    PlatformListener platform(0);
    std::vector<int> fillers;
    for (int i = 0; i < 16; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        TcpAddress a;
        a.set("127.0.0.1", static_cast<uint16_t>(platform.port()));
        ::connect(fd, reinterpret_cast<const sockaddr*>(&a.storage), a.length);
        fillers.push_back(fd);
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 300) == 0) {
            break; // this one hangs: the queue is full
        }
    }
    ASSERT_TRUE(setTable("DVRIP", dvrip({{"127.0.0.1", platform.port()}})));
    CAutoRegisterManager manager(&m_host);
    manager.setClock(&testClock);
    for (int i = 0; i < 10; ++i) {
        manager.poll();
        g_ms += 10000;
        ::usleep(20000);
    }
    EXPECT_TRUE(m_host.links.empty());
    EXPECT_EQ(manager.taskState(0), CAutoRegTask::registerMajor);

    // Room in the queue: the connect completes and the link registers.
    while (platform.accept(100) >= 0) {
    }
    ASSERT_TRUE(pollUntil(manager, [&] {
        platform.accept(0);
        return manager.taskState(0) == CAutoRegTask::detectPlatform;
    }, 10000, 3000));
    ASSERT_EQ(m_host.links.size(), 1u);
    for (int fd : fillers) {
        ::close(fd);
    }
}

TEST_F(AutoRegisterTest, MinorLinksModeZero)
{
    PlatformListener platform;
    ASSERT_TRUE(setTable("DVRIP", dvrip({{"127.0.0.1", platform.port()}})));
    CAutoRegisterManager manager(&m_host);
    manager.setClock(&testClock);
    ASSERT_TRUE(pollUntil(manager, [&] { return manager.taskState(0) == CAutoRegTask::detectPlatform; }));
    manager.setSubLinkMode(0, 0);
    EXPECT_EQ(manager.taskState(0), CAutoRegTask::registerMinor);
    ASSERT_TRUE(pollUntil(manager, [&] { return manager.taskState(0) == CAutoRegTask::justWait; }, 0));
    // 4 channels: 5 minor links numbered 1 to 5, after the registration link.
    ASSERT_EQ(m_host.links.size(), 6u);
    std::vector<std::string> minor;
    for (const FakeHost::Sent& s : m_host.sent) {
        if (s.link != 0) {
            minor.push_back(s.bytes);
            EXPECT_EQ(s.link, static_cast<int>(minor.size()));
        }
    }
    ASSERT_EQ(minor.size(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m_host.links[i + 1].link, static_cast<int>(i + 1));
        EXPECT_EQ(minor[i], minorMessage("DEV-0001", i + 1, 0));
    }
}

TEST_F(AutoRegisterTest, MinorLinksModeOneFollowTheRequests)
{
    PlatformListener platform;
    PlatformListener media;
    int deadPort;
    {
        PlatformListener probe;
        deadPort = probe.port();
    }
    ASSERT_TRUE(setTable("DVRIP", dvrip({{"127.0.0.1", platform.port()}})));
    CAutoRegisterManager::setRegSubConnQueue(&takeRequest, &putBack);
    CAutoRegisterManager manager(&m_host);
    manager.setClock(&testClock);
    ASSERT_TRUE(pollUntil(manager, [&] { return manager.taskState(0) == CAutoRegTask::detectPlatform; }));
    g_requests.emplace_back(0x01020304u, "127.0.0.1", media.port());
    manager.setSubLinkMode(0, 1);
    ASSERT_TRUE(pollUntil(manager, [&] { return m_host.links.size() == 2; }, 0));
    EXPECT_EQ(m_host.sent.back().bytes, minorMessage("DEV-0001", 1, 0x01020304u));
    EXPECT_GE(media.accept(), 0);
    EXPECT_EQ(manager.taskState(0), CAutoRegTask::registerMinor);

    // A request whose link cannot be made is kept for a later poll.
    g_requests.emplace_back(7u, "127.0.0.1", deadPort);
    for (int i = 0; i < 30; ++i) {
        manager.poll();
        ::usleep(2000);
    }
    EXPECT_EQ(m_host.links.size(), 2u);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(std::get<0>(g_requests.front()), 7u);
    CAutoRegisterManager::setRegSubConnQueue(nullptr, nullptr);
}

// A redirect's budget counts detect messages and reconnections; at 0 the
// flag goes, one more reconnection uses the redirected address, and the
// close after that goes back to the configured server.
TEST_F(AutoRegisterTest, RedirectBudget)
{
    PlatformListener platform;
    PlatformListener other;
    ASSERT_TRUE(setTable("DVRIP", dvrip({{"127.0.0.1", platform.port()}})));
    CAutoRegisterManager manager(&m_host);
    manager.setClock(&testClock);
    auto registered = [&] { return manager.taskState(0) == CAutoRegTask::detectPlatform; };
    ASSERT_TRUE(pollUntil(manager, registered));
    EXPECT_GE(platform.accept(), 0);

    manager.redirect(0, "127.0.0.1", 70000, 1); // port out of range: ignored
    EXPECT_EQ(manager.taskState(0), CAutoRegTask::detectPlatform);
    manager.redirect(0, "127.0.0.1", other.port(), 1);
    EXPECT_EQ(manager.taskState(0), CAutoRegTask::configRestore);
    manager.poll();
    EXPECT_EQ(manager.taskState(0), CAutoRegTask::justWait); // the old link was open
    manager.onConnClosed(0);                                  // budget 1 -> 0
    ASSERT_TRUE(pollUntil(manager, registered));
    EXPECT_GE(other.accept(), 0);
    const size_t before = m_host.sent.size();
    for (int i = 0; i < 3; ++i) {
        g_ms += 30000;
        manager.poll();
    }
    // Budget 0: no detect message at all; the link is dropped.
    EXPECT_EQ(m_host.sent.size(), before);
    manager.onConnClosed(0); // budget 0: the flag goes, the address stays
    ASSERT_TRUE(pollUntil(manager, registered));
    EXPECT_GE(other.accept(), 0);
    manager.onConnClosed(0); // no redirect any more: the configured server
    ASSERT_TRUE(pollUntil(manager, registered));
    EXPECT_GE(platform.accept(), 0);
}

TEST_F(AutoRegisterTest, ConfigurationChanges)
{
    PlatformListener a;
    PlatformListener b;
    PlatformListener c;
    ASSERT_TRUE(setTable("DVRIP", dvrip({{"127.0.0.1", a.port()}, {"127.0.0.1", b.port()}, {"127.0.0.1", c.port()}})));
    CAutoRegisterManager manager(&m_host);
    manager.setClock(&testClock);
    auto allRegistered = [&] {
        return manager.taskState(0) == 3 && manager.taskState(1) == 3 && manager.taskState(2) == 3;
    };
    ASSERT_TRUE(pollUntil(manager, allRegistered));
    EXPECT_EQ(manager.taskCount(), 3u);

    // Three servers to two: only task 2 goes.
    ASSERT_TRUE(setTable("DVRIP", dvrip({{"127.0.0.1", a.port()}, {"127.0.0.1", b.port()}})));
    manager.poll();
    EXPECT_EQ(manager.taskCount(), 2u);
    EXPECT_EQ(manager.taskState(0), CAutoRegTask::justWait); // restored: its link was closed
    EXPECT_EQ(manager.taskState(1), CAutoRegTask::justWait);
    manager.onConnClosed(0);
    manager.onConnClosed(1);
    ASSERT_TRUE(pollUntil(manager, [&] { return manager.taskState(0) == 3 && manager.taskState(1) == 3; }));

    // Two to one: task 1 goes, task 0 re-registers.
    ASSERT_TRUE(setTable("DVRIP", dvrip({{"127.0.0.1", a.port()}})));
    manager.poll();
    EXPECT_EQ(manager.taskCount(), 1u);
    manager.onConnClosed(0);
    ASSERT_TRUE(pollUntil(manager, [&] { return manager.taskState(0) == 3; }));

    // An invalid table (no "DeviceID") is ignored.
    Json::Value bad = dvrip({{"127.0.0.1", b.port()}});
    bad["RegisterServer"].removeMember("DeviceID");
    ASSERT_TRUE(setTable("DVRIP", bad));
    manager.poll();
    EXPECT_EQ(manager.taskState(0), 3);
}

// "Enable" false closes every link and the tasks stay unregistered; a port
// of 0 or an empty address never connects.
TEST_F(AutoRegisterTest, DisabledOrIncompleteServersNeverConnect)
{
    PlatformListener platform;
    ASSERT_TRUE(setTable("DVRIP", dvrip({{"127.0.0.1", platform.port()}, {"", 7000}, {"127.0.0.1", 0}})));
    CAutoRegisterManager manager(&m_host);
    manager.setClock(&testClock);
    ASSERT_TRUE(pollUntil(manager, [&] { return manager.taskState(0) == 3; }));
    for (int i = 0; i < 5; ++i) {
        manager.poll();
        g_ms += 10000;
    }
    EXPECT_EQ(m_host.links.size(), 1u);
    EXPECT_EQ(manager.taskState(1), CAutoRegTask::registerMajor);
    EXPECT_EQ(manager.taskState(2), CAutoRegTask::registerMajor);

    ASSERT_TRUE(setTable("DVRIP", dvrip({{"127.0.0.1", platform.port()}}, false)));
    manager.poll();
    EXPECT_NE(std::find(m_host.closes.begin(), m_host.closes.end(), -1), m_host.closes.end());
    manager.onConnClosed(0);
    for (int i = 0; i < 10; ++i) {
        manager.poll();
        g_ms += 10000;
    }
    EXPECT_TRUE(m_host.links.empty());
    EXPECT_EQ(manager.taskState(0), CAutoRegTask::registerMajor);
}

// Host names need the DNS component: without one nothing connects; with
// one the name becomes its address (IPv4 first, then IPv6).
TEST_F(AutoRegisterTest, HostNames)
{
    PlatformListener platform;
    ASSERT_TRUE(setTable("DVRIP", dvrip({{"platform.example", platform.port()}})));
    {
        CAutoRegisterManager manager(&m_host);
        manager.setClock(&testClock);
        for (int i = 0; i < 5; ++i) {
            manager.poll();
            g_ms += 10000;
        }
        EXPECT_TRUE(m_host.links.empty());
    }
    FakeDns dns;
    DVRIPTest::TFakeFactory<NetProtocol::IDNSManager> factory(&dns);
    CAutoRegisterManager manager(&m_host);
    manager.setClock(&testClock);
    ASSERT_TRUE(pollUntil(manager, [&] { return manager.taskState(0) == 3; }));
    EXPECT_EQ(m_host.links[0].address, "127.0.0.1");
    EXPECT_EQ(dns.asked.front(), "platform.example/0");
}

// The console command lists the task states.
TEST_F(AutoRegisterTest, StateNames)
{
    EXPECT_STREQ(CAutoRegTask::stateName(1), "register major link");
    EXPECT_STREQ(CAutoRegTask::stateName(3), "detect platform");
    EXPECT_STREQ(CAutoRegTask::stateName(7), "delete");
}

} // namespace
} // namespace DVRIP
} // namespace Zolva
