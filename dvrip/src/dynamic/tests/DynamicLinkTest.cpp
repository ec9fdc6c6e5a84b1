// Dynamic sub-links: the request-text lookup, connection ids, the ports a
// client is told, the life of links over loopback sockets (registration,
// binding through the core, refusals, keep-alives, peer close, session
// end, many links), the transmit link's pieces read by an independent
// reader, the composite tables and the playback operations with a finder
// and storage of the test's own.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/ILogicDeviceManager.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/dynamic/CompositeHelpers.h"
#include "dvrip/src/dynamic/DyOperation.h"
#include "dvrip/src/dynamic/NetDynamicManager.h"
#include "dvrip/src/dynamic/NetDynamicProc.h"
#include "dvrip/src/dynamic/SubLinkTransmit.h"
#include "dvrip/src/record/IVideoComposite.h"
#include "dvrip/src/record/RecordProcess.h"
#include "dvrip/src/record/StreamReader.h"
#include "dvrip/src/record/tests/RecordFakes.h"
#include "dvrip/src/talk/TalkBackProcess.h"
#include "dvrip/src/talk/tests/FakeTalkBack.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "dvrip/src/tests/LiveViewTestSupport.h"
#include "dvrip/src/live/VideoCaptureHelper.h"
#include "dvrip/src/tests/ServiceFixture.h"
#include "infra/component/Component.h"
#include "infra/infra3/Time.h"
#include "infra/memory/Packet.h"
#include "netframework/SockDgram.h"
#include "nettransmit/Transmit.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_DynamicLinkTest {

using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;
using DVRIPTest::waitFor;

CNetDynamicManager& manager()
{
    return *CNetDynamicManager::instance();
}

std::string lines(std::initializer_list<std::string> pairs)
{
    std::string text;
    for (const std::string& p : pairs)
        text += p + "\r\n";
    return text;
}

TEST(DynamicText, GetValueTakesTheLastLineNamedByTheKey)
{
    struct Case {
        const char* key;
        std::string text;
        const char* value;
    } cases[] = {
        {"channel", lines({"channel:1", "state:1", "channel:3"}), "3"},
        {"state", lines({"channel:1"}), ""},
        // Only inside longer names: the pair parsed from there is not the key.
        {"stream", lines({"streamType:2", "streams:4"}), ""},
        // Inside a longer name that ends with the key: it parses as the key.
        {"stream", lines({"streamType:2", "substream:4"}), "4"},
        // A name that ends with the key still parses as the key.
        {"Type", lines({"EncodeType:3"}), "3"},
        {"Type", lines({"Type:1", "EncodeType:3"}), "3"},
        {"Type", lines({"Type:1", "EncodeTypes:3"}), "1"},
        {"channel", "channel:7\r\nstate:1\r\n", "7"},
        {"channel", " channel : 5 ", "5"},
        {"IP", lines({"IP:10.0.0.1", "Port:37778"}), "10.0.0.1"},
        {"", lines({"a:1"}), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNetDynamicManager::GetValue(c.key, c.text), c.value) << c.key << " in " << c.text;
}

TEST(DynamicText, ParseTimeReadsSixNumbers)
{
    Infra::SystemTime t;
    t.weekday = 4;
    CDyOperation::parseTime(&t, "2017&3& 5 &14&0&9");
    EXPECT_EQ(t.year, 2017);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 5);
    EXPECT_EQ(t.hour, 14);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 9);
    EXPECT_EQ(t.weekday, 4);
    Infra::SystemTime u;
    CDyOperation::parseTime(&u, "2018&x&2");
    EXPECT_EQ(u.year, 2018);
    EXPECT_EQ(u.month, 0);
    EXPECT_EQ(u.day, 2);
    EXPECT_EQ(u.hour, 0);
}

TEST(DynamicText, OperationChannels)
{
    const std::string withChannel = lines({"channel:3"});
    EXPECT_EQ(manager().GetOperationChannel(dyMonitor, withChannel), 4);
    EXPECT_EQ(manager().GetOperationChannel(dyMonitorPolicy, withChannel), 4);
    for (int code : {2, 3, 4, 5, 6, 9, 10})
        EXPECT_EQ(manager().GetOperationChannel(code, withChannel), 3) << code;
    EXPECT_EQ(manager().GetOperationChannel(dyMonitor, lines({"state:1"})), -1);
    EXPECT_EQ(manager().GetOperationChannel(dyTalk, withChannel), -1);
    // No video composite here.
    EXPECT_EQ(manager().GetOperationChannel(dyPreview, lines({"SplitType:4", "Channel:1"})), -1);
}

class DynamicConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreTest::initLocalDevice(m_dir, 4);
        m_dir.write("config1", "{}");
        ASSERT_TRUE(LocalTest::loadDeviceConfig(m_dir.path));
        // Nothing expires while a case takes its steps, however slowly the
        // machine runs them: a case about the time-out sets its own.
        setNetCoreLoginTimeout(3600);
    }
    void TearDown() override { setNetCoreLoginTimeout(kDefaultLoginTimeoutSec); }

    static void setTable(const char* name, const Json::Value& table)
    {
        Component::TComPtr<Manager::IConfigManager> config = Component::getLocalInstance<Manager::IConfigManager>();
        ASSERT_TRUE(config);
        int options = Manager::IConfigManager::localCaller;
        ASSERT_TRUE(config->setConfig(name, table, options, Manager::IConfigManager::defaultFlags));
    }
    static Json::Value table(const char* name)
    {
        Component::TComPtr<Manager::IConfigManager> config = Component::getLocalInstance<Manager::IConfigManager>();
        Json::Value t;
        config->getConfig(name, t);
        return t;
    }

    CoreTest::TempWorkDir m_dir;
    CoreTest::ChannelCount m_channels{4};
};

TEST_F(DynamicConfigTest, IdsAreRandomDistinctAndNeverZero)
{
    const size_t before = manager().linkCount();
    unsigned id = 0;
    int port = 0;
    int session = 4242;
    EXPECT_EQ(manager().AddConnection(3, &id, &port, nullptr, &session), 0);
    EXPECT_EQ(manager().linkCount(), before);

    // Spread over two sessions: one holds at most 1024 links.
    std::set<unsigned> ids;
    for (int i = 0; i < 2000; ++i) {
        int owner = session + i % 2;
        ASSERT_EQ(manager().AddConnection(0, &id, &port, "1.2.3.4", &owner), 1);
        EXPECT_GE(id, 1u);
        EXPECT_LE(id, CNetDynamicManager::maxConnId);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 2000u);
    // Drawn, not counted: neither a run nor a small range.
    EXPECT_GT(*ids.rbegin() - *ids.begin(), 1000000u);
    EXPECT_EQ(manager().DeleteSession(session), 1);
    EXPECT_EQ(manager().DeleteSession(session + 1), 1);
    EXPECT_EQ(manager().linkCount(), before);
    EXPECT_EQ(manager().DeleteSession(session), 1);
}

TEST_F(DynamicConfigTest, PortsFromUPnPMappingOrConfiguration)
{
    Json::Value dvrip = table("DVRIP");
    dvrip["TCPPort"] = 4000;
    dvrip["UDPPort"] = 4001;
    dvrip["MCASTPort"] = 4002;
    setTable("DVRIP", dvrip);
    Json::Value upnp(Json::objectValue);
    Json::Value mapping(Json::objectValue);
    mapping["ServiceType"] = "PrivService";
    mapping["Enable"] = true;
    mapping["Protocol"] = "TCP";
    mapping["OuterPort"] = 5050;
    struct Case {
        const char* what;
        bool enabled;
        const char* service;
        bool entryEnabled;
        int tcp;
    } cases[] = {
        {"enabled mapping", true, "PrivService", true, 5050},
        {"mapping table off", false, "PrivService", true, 4000},
        {"another service", true, "WebService", true, 4000},
        {"entry off", true, "PrivService", false, 4000},
    };
    for (const Case& c : cases) {
        upnp["Enable"] = c.enabled;
        mapping["ServiceType"] = c.service;
        mapping["Enable"] = c.entryEnabled;
        upnp["MapTable"] = Json::Value(Json::arrayValue);
        upnp["MapTable"].append(mapping);
        setTable("UPnP", upnp);
        CNetDynamicProc proc;
        int port = -1;
        proc.init(CNetDynamicProc::protoTcp, &port);
        EXPECT_EQ(port, c.tcp) << c.what;
        EXPECT_EQ(proc.getPort(CNetDynamicProc::protoUdp), 4001) << c.what;
    }
    // The last matching entry wins; UDP has a mapping of its own.
    mapping["ServiceType"] = "PrivService";
    mapping["Enable"] = true;
    Json::Value second = mapping;
    second["OuterPort"] = 6060;
    Json::Value udp = mapping;
    udp["Protocol"] = "UDP";
    udp["OuterPort"] = 7070;
    upnp["Enable"] = true;
    upnp["MapTable"] = Json::Value(Json::arrayValue);
    upnp["MapTable"].append(mapping);
    upnp["MapTable"].append(second);
    upnp["MapTable"].append(udp);
    setTable("UPnP", upnp);
    EXPECT_EQ(CNetDynamicProc::getTcpPort(), 6060);
    EXPECT_EQ(CNetDynamicProc::getUdpPort(), 7070);

    setTable("UPnP", Json::Value(Json::objectValue));
    dvrip.removeMember("TCPPort");
    dvrip.removeMember("UDPPort");
    setTable("DVRIP", dvrip);
    EXPECT_EQ(CNetDynamicProc::getTcpPort(), 37777);
    EXPECT_EQ(CNetDynamicProc::getUdpPort(), 0);
    // A stored number beyond 32 bits counts as absent instead of throwing.
    dvrip["TCPPort"] = Json::Int64(5000000000);
    dvrip["UDPPort"] = 1e12;
    setTable("DVRIP", dvrip);
    EXPECT_EQ(CNetDynamicProc::getTcpPort(), 37777);
    EXPECT_EQ(CNetDynamicProc::getUdpPort(), 0);
    CNetDynamicProc mcast;
    int port = -1;
    mcast.init(CNetDynamicProc::protoMulticast, &port);
    EXPECT_EQ(port, 4002);
    CNetDynamicProc other;
    EXPECT_EQ(other.getPort(5), 0);
}

TEST(DynamicRegistrations, PopTakesTheLowestIdAndPushReplaces)
{
    unsigned id = 0;
    std::string address;
    int port = 0;
    while (manager().PopRegSubConn(&id, &address, &port) == 1) {
    }
    // Registrations are kept for links that exist only.
    const int session = 4711;
    std::set<unsigned> ids;
    for (int i = 0; i < 3; ++i) {
        unsigned link = 0;
        int linkPort = 0;
        ASSERT_EQ(manager().AddConnection(0, &link, &linkPort, nullptr, &session), 1);
        ids.insert(link);
    }
    ASSERT_EQ(ids.size(), 3u);
    auto it = ids.begin();
    const unsigned low = *it++;
    const unsigned middle = *it++;
    const unsigned high = *it;
    manager().PushRegSubConn(high, "10.0.0.9", 9000);
    manager().PushRegSubConn(low, std::string(40, 'a'), 2000);
    manager().PushRegSubConn(middle, "10.0.0.5", 5000);
    manager().PushRegSubConn(high, "10.0.0.10", 9001);
    ASSERT_EQ(manager().PopRegSubConn(&id, &address, &port), 1);
    EXPECT_EQ(id, low);
    EXPECT_EQ(address, std::string(31, 'a'));
    EXPECT_EQ(port, 2000);
    ASSERT_EQ(manager().PopRegSubConn(&id, &address, &port), 1);
    EXPECT_EQ(id, middle);
    ASSERT_EQ(manager().PopRegSubConn(&id, &address, &port), 1);
    EXPECT_EQ(id, high);
    EXPECT_EQ(address, "10.0.0.10");
    EXPECT_EQ(port, 9001);
    EXPECT_EQ(manager().PopRegSubConn(&id, &address, &port), 0);
    manager().DeleteSession(session);
}

// A logged-in main connection of session 77 (address 127.0.0.1) known to
// the network service, with the dynamic links installed in the core.
class DynamicLinkTest : public DynamicConfigTest {
protected:
    static constexpr int kSession = 77;

    // The ways a link ends from outside while something of it is under way.
    struct LinkEnd {
        const char* label;
        void (*end)(unsigned id);
    };
    static constexpr LinkEnd kLinkEnds[] = {
        {"deleted", [](unsigned id) { manager().DeleteConnection(id); }},
        {"session ended", [](unsigned) { manager().DeleteSession(kSession); }},
    };

    void SetUp() override
    {
        DynamicConfigTest::SetUp();
        ASSERT_GE(NetTransmit::InitTransmit(2, 2048, 20, 64, 0), 0);
        initDynamicLinks();
        // Nor does silence end a talk meanwhile.
        CTalkBackProcess::setSilentWaits(1 << 30);
        m_clients = std::make_unique<DVRIPTest::CRightsClientFactory>("DynamicRights", &allRights);
        ASSERT_TRUE(DVRIPTest::logInSession(m_helper, m_login, "DynamicRights"));
        m_main = std::make_unique<CoreTest::PairConn>();
        conn* c = m_main->c;
        c->loggedIn = 1;
        c->context = &m_login;
        c->ulConnSequenceFlag = kSession;
        c->ctx = &m_ctx;
        m_ctx.conns = c;
        CNetWorkService::instance()->RegisterConn(c);
    }
    void TearDown() override
    {
        manager().DeleteSession(kSession);
        if (m_main)
            endMain();
        CTalkBackProcess::setSilentWaits(60);
        DynamicConfigTest::TearDown();
    }
    void endMain()
    {
        conn* c = m_main->c;
        CNetWorkService::instance()->UnRegisterConn(c);
        m_ctx.conns = nullptr;
        c->loggedIn = 0;
        m_main.reset();
    }

    static bool allRights(const char*) { return true; }

    unsigned addLink(int protocol = 0, int session = kSession)
    {
        unsigned id = 0;
        int port = 0;
        EXPECT_EQ(manager().AddConnection(protocol, &id, &port, nullptr, &session), 1);
        return id;
    }

    // A new connection that joined the link (its join marked `join`),
    // bound as the core binds it.
    std::unique_ptr<CoreTest::PairConn> bind(unsigned id, uint64_t join, bool expected = true, int* handle = nullptr)
    {
        auto sub = std::make_unique<CoreTest::PairConn>();
        if (handle != nullptr)
            *handle = sub->c->sock->GetHandle();
        sub->c->kind = connKindDynamicSub;
        sub->c->connId = id;
        sub->c->ctx = &m_ctx;
        sub->c->ulConnSequenceFlag = kSession;
        sub->c->connJoin = join;
        EXPECT_EQ(BindSubConn(sub->c, 0, 0, kSession), expected ? 1 : 0);
        return sub;
    }

    // The mark of a new join of the link; 0 when it was refused.
    uint64_t join(unsigned id)
    {
        CoreTest::PairConn probe;
        uint64_t mark = 0;
        return manager().RegisterSubConn(kSession, id, probe.c->sock, 1, &mark) == 1 ? mark : 0;
    }

    std::unique_ptr<CoreTest::PairConn> registerAndBind(unsigned id)
    {
        const uint64_t mark = join(id);
        EXPECT_NE(mark, 0u);
        return bind(id, mark);
    }

    // A bound link whose peer's close shows when the link thread has
    // passed (awaitLinkThreadPass). Made while it may still be joined.
    struct Probe {
        unsigned id = 0;
        std::unique_ptr<CoreTest::PairConn> sub;
    };
    Probe makeProbe()
    {
        Probe probe;
        probe.id = addLink();
        probe.sub = registerAndBind(probe.id);
        return probe;
    }

    // Returns once the link thread has made a whole pass that began after
    // the call: a sweep of the links nobody joined in time, and a look at
    // every socket that had bytes or a close to read before the call. The
    // thread ends a probe whose peer closed under the map lock, in the pass
    // whose wait saw the close and whatever was there before it; the second
    // probe's pass began after the first probe had ended.
    void awaitLinkThreadPass(Probe first, Probe second)
    {
        for (Probe* probe : {&first, &second}) {
            ::close(probe->sub->peer);
            probe->sub->peer = -1;
            ASSERT_TRUE(waitFor([&] { return manager().SearchProc(probe->id) == nullptr; }));
        }
    }
    void awaitLinkThreadPass() { awaitLinkThreadPass(makeProbe(), makeProbe()); }

    static std::string keepAlive()
    {
        std::string h(kDvripHeaderSize, '\0');
        h[0] = static_cast<char>(0xA1);
        return h;
    }
    static std::string bareB1()
    {
        std::string h(kDvripHeaderSize, '\0');
        h[0] = static_cast<char>(0xB1);
        return h;
    }
    static std::string receive(int fd, size_t n)
    {
        std::vector<uint8_t> got = CoreTest::readExactly(fd, n);
        return std::string(got.begin(), got.end());
    }

    std::unique_ptr<DVRIPTest::CRightsClientFactory> m_clients;
    CUserHelper m_helper;
    SesionInfo_t m_login;
    NetCoreContext m_ctx;
    std::unique_ptr<CoreTest::PairConn> m_main;
};

TEST_F(DynamicLinkTest, RegisterBindOperateAndDelete)
{
    const unsigned id = addLink();
    std::unique_ptr<CoreTest::PairConn> sub = registerAndBind(id);
    CNetDynamicProc* proc = manager().SearchProc(id);
    ASSERT_NE(proc, nullptr);
    ASSERT_GE(proc->sockHandle(), 0);
    EXPECT_EQ(manager().GetSession(proc->sockHandle()), kSession);
    EXPECT_EQ(manager().GetSession(-1), -1);

    // A second socket for the link is refused, by registration and binding.
    EXPECT_EQ(join(id), 0u);
    bind(id, 0, false);

    // An operation with an unsupported code fails, the object stays.
    std::string fault;
    EXPECT_EQ(manager().SetConnOperation(id, 0, "", &fault), 1);
    ASSERT_NE(proc->operation(), nullptr);
    EXPECT_EQ(proc->operation()->creatingCode(), 0);
    // A channel the device does not have makes no helper.
    EXPECT_EQ(manager().SetConnOperation(id, dyMonitor, lines({"channel:9", "state:1", "stream:0"}), &fault), 1);
    EXPECT_EQ(manager().SetConnOperation(id, dyMonitor, lines({"channel:0", "state:1", "stream:7"}), &fault), 1);
    EXPECT_EQ(proc->operation()->captureHelper(), nullptr);
    // A stop before any start fails.
    EXPECT_EQ(manager().SetConnOperation(id, dyMonitor, lines({"channel:0", "state:0", "stream:0"}), &fault), 1);
    EXPECT_EQ(manager().SetConnOperation(12345678, dyMonitor, "", &fault), 1);

    std::atomic<unsigned> called{0};
    static std::atomic<unsigned>* s_called;
    s_called = &called;
    struct Sink {
        void onEnd(unsigned int id) { s_called->store(id); }
    } sink;
    ASSERT_TRUE(manager().attachSubLinkexception(id, Infra::TFunction1<void, unsigned int>(&Sink::onEnd, &sink)));
    EXPECT_TRUE(manager().attachSubLinkexception(id, Infra::TFunction1<void, unsigned int>(&Sink::onEnd, &sink)));
    Sink other;
    EXPECT_FALSE(manager().attachSubLinkexception(id, Infra::TFunction1<void, unsigned int>(&Sink::onEnd, &other)));
    EXPECT_EQ(manager().DeleteConnection(id), 1);
    EXPECT_EQ(called.load(), id);
    EXPECT_EQ(manager().DeleteConnection(id), 0);
    // The link's connection is closed with it.
    EXPECT_TRUE(waitFor([&] {
        char b;
        return ::recv(sub->peer, &b, 1, MSG_DONTWAIT) == 0;
    }));
}

TEST_F(DynamicLinkTest, RegistrationRefusals)
{
    CoreTest::PairConn sock;
    uint64_t mark = 0;
    const unsigned id = addLink();
    EXPECT_EQ(manager().RegisterSubConn(kSession, 999999999u, sock.c->sock, 1, &mark), 0);
    // Another session's link, and a session without a main connection.
    const unsigned foreign = addLink(0, kSession + 1);
    EXPECT_EQ(manager().RegisterSubConn(kSession, foreign, sock.c->sock, 1, &mark), 0);
    EXPECT_EQ(manager().RegisterSubConn(kSession + 1, foreign, sock.c->sock, 1, &mark), 0);
    manager().DeleteSession(kSession + 1);
    // Unregistered links take no socket from the core.
    bind(id, 0, false);
    // Another peer address than the session's.
    std::strcpy(m_main->c->peerIp, "10.1.2.3");
    EXPECT_EQ(manager().RegisterSubConn(kSession, id, sock.c->sock, 1, &mark), 0);
    std::strcpy(m_main->c->peerIp, "127.0.0.1");
    // A join whose mark nobody would keep is refused.
    EXPECT_EQ(manager().RegisterSubConn(kSession, id, sock.c->sock, 1, nullptr), 0);
    EXPECT_EQ(manager().RegisterSubConn(kSession, id, sock.c->sock, 1, &mark), 1);
    EXPECT_NE(mark, 0u);

    // A session holds at most 1024 links: the 1025th is not made, bound or
    // not, while other sessions still get theirs.
    std::vector<unsigned> more;
    for (int i = 0; i < 1023; ++i)
        more.push_back(addLink());
    EXPECT_EQ(manager().sessionLinks(kSession), 1024);
    EXPECT_TRUE(manager().GetConnMaxNum(kSession));
    EXPECT_EQ(manager().RegisterSubConn(kSession, more.back(), sock.c->sock, 1, &mark), 1);
    unsigned refused = 0;
    int port = 0;
    int session = kSession;
    EXPECT_EQ(manager().AddConnection(0, &refused, &port, nullptr, &session), 0);
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(manager().sessionLinks(kSession), 1024);
    EXPECT_TRUE(manager().GetConnMaxNum(kSession));
    EXPECT_FALSE(connCloseRequested(m_main->c));
    const unsigned elsewhere = addLink(0, kSession + 1);
    EXPECT_NE(elsewhere, 0u);
    EXPECT_EQ(manager().DeleteConnection(elsewhere), 1);
    // A freed place can be taken again.
    EXPECT_EQ(manager().DeleteConnection(more.front()), 1);
    EXPECT_NE(addLink(), 0u);
    EXPECT_EQ(manager().sessionLinks(kSession), 1024);
}

// The links a session's connections may still be on their way to: its TCP
// links that no connection joined yet.
TEST_F(DynamicLinkTest, UnboundLinksAreTcpLinksNoConnectionJoined)
{
    const unsigned first = addLink();
    addLink();
    addLink(CNetDynamicProc::protoUdp);
    addLink(0, kSession + 1);
    EXPECT_EQ(manager().unboundLinks(kSession), 2);
    std::unique_ptr<CoreTest::PairConn> sub = registerAndBind(first);
    EXPECT_EQ(manager().unboundLinks(kSession), 1);
    EXPECT_EQ(manager().unboundLinks(kSession + 1), 1);
    manager().DeleteSession(kSession + 1);
    EXPECT_EQ(manager().unboundLinks(kSession + 1), 0);
}

// A TCP link that no connection joins within the login time-out is dropped
// with its processor and its pending registration: the session's
// connections are no longer counted as on their way to it, and a late join
// finds nothing. Joined links, UDP links and, with the time-out off, all
// links wait for their session's end. The links are asked for and joined
// under the fixture's long time-out, which then shrinks to a second: it is
// counted from when each link was asked for.
TEST_F(DynamicLinkTest, LinksNobodyJoinsEndAtTheLoginTimeOut)
{
    const uint64_t asking = Infra::CTime::getCurrentMilliSecond();
    const unsigned joined = addLink();
    const unsigned waiting = addLink();
    const unsigned late = addLink();
    const unsigned udp = addLink(CNetDynamicProc::protoUdp);
    unsigned id = 0;
    std::string address;
    int port = 0;
    while (manager().PopRegSubConn(&id, &address, &port) == 1) {
    }
    manager().PushRegSubConn(waiting, "10.0.0.9", 9000);
    std::unique_ptr<CoreTest::PairConn> sub = registerAndBind(joined);
    EXPECT_EQ(manager().unboundLinks(kSession), 2);

    // The thread looks at the shorter time-out now, not at its next pass.
    setNetCoreLoginTimeout(1);
    manager().wake();
    // Not before the time-out: they were asked for after `asking`.
    const int counted = manager().unboundLinks(kSession);
    if (Infra::CTime::getCurrentMilliSecond() < asking + 1000) {
        EXPECT_EQ(counted, 2);
    }
    ASSERT_TRUE(waitFor(
        [&] { return manager().SearchProc(waiting) == nullptr && manager().SearchProc(late) == nullptr; }));
    EXPECT_GE(Infra::CTime::getCurrentMilliSecond(), asking + 1000);
    EXPECT_EQ(manager().unboundLinks(kSession), 0);
    EXPECT_NE(manager().SearchProc(joined), nullptr);
    EXPECT_NE(manager().SearchProc(udp), nullptr);
    EXPECT_EQ(manager().PopRegSubConn(&id, &address, &port), 0);
    EXPECT_EQ(join(late), 0u);

    // Off: a link outlives what was its time-out, through the thread's
    // sweeps after that.
    setNetCoreLoginTimeout(0);
    const unsigned kept = addLink();
    const uint64_t asked = Infra::CTime::getCurrentMilliSecond();
    while (Infra::CTime::getCurrentMilliSecond() <= asked + 1000)
        ::usleep(20000);
    awaitLinkThreadPass();
    EXPECT_NE(manager().SearchProc(kept), nullptr);
    EXPECT_EQ(manager().unboundLinks(kSession), 1);
}

// An outbound registration ends with its link, however the link ends; an
// attempt that failed while its link ended does not bring it back.
TEST_F(DynamicLinkTest, PendingRegistrationsEndWithTheirLink)
{
    unsigned id = 0;
    std::string address;
    int port = 0;
    for (const LinkEnd& k : kLinkEnds) {
        while (manager().PopRegSubConn(&id, &address, &port) == 1) {
        }
        const unsigned link = addLink();
        const unsigned other = addLink(0, kSession + 1);
        manager().PushRegSubConn(link, "10.0.0.9", 9000);
        manager().PushRegSubConn(other, "10.0.0.8", 8000);
        k.end(link);
        EXPECT_EQ(manager().SearchProc(link), nullptr) << k.label;
        ASSERT_EQ(manager().PopRegSubConn(&id, &address, &port), 1) << k.label;
        EXPECT_EQ(id, other) << k.label;
        EXPECT_EQ(manager().PopRegSubConn(&id, &address, &port), 0) << k.label;
        // The auto-register task puts back what it could not connect.
        manager().PushRegSubConn(link, "10.0.0.9", 9000);
        EXPECT_EQ(manager().PopRegSubConn(&id, &address, &port), 0) << k.label;
        manager().DeleteSession(kSession + 1);
    }
}

// Two joins of one link, each of which binds or fails (its TLS handshake
// failed, its binding was refused, it was closed) in any order: each ends
// only itself. The link stays while one may still bring its socket, takes
// the first socket that comes, and once every join failed before a socket
// came it waits again as a link nobody joined: counted among the session's
// unbound links, and a join after that binds.
TEST_F(DynamicLinkTest, AFailedJoinEndsOnlyItself)
{
    enum Step { bindA, bindB, failA, failB };
    struct Case {
        const char* label;
        std::vector<Step> steps;
        // The join whose socket the link holds at the end: 0, 1 (A) or 2 (B).
        int holder;
    } cases[] = {
        {"B binds while A is under way, then A fails", {bindB, failA}, 2},
        {"A fails, then B binds", {failA, bindB}, 2},
        {"both bind: the first keeps the link, the second ends", {bindA, bindB, failB}, 1},
        {"B fails after A bound", {bindA, failB}, 1},
        {"both fail", {failB, failA}, 0},
    };
    const int unboundBefore = manager().unboundLinks(kSession);
    for (const Case& k : cases) {
        const unsigned link = addLink();
        const uint64_t marks[3] = {0, join(link), join(link)};
        ASSERT_NE(marks[1], 0u) << k.label;
        ASSERT_NE(marks[2], 0u) << k.label;
        ASSERT_NE(marks[1], marks[2]) << k.label;
        // Joined: no longer counted as waiting.
        EXPECT_EQ(manager().unboundLinks(kSession), unboundBefore) << k.label;
        bool underWay[3] = {false, true, true};
        int handles[3] = {-1, -1, -1};
        int holder = 0;
        std::vector<std::unique_ptr<CoreTest::PairConn>> subs;
        for (Step step : k.steps) {
            const int who = step == bindA || step == failA ? 1 : 2;
            if (step == bindA || step == bindB) {
                // The first socket that comes takes the link.
                const bool takes = holder == 0;
                subs.push_back(bind(link, marks[who], takes, &handles[who]));
                if (takes)
                    holder = who;
            } else {
                EXPECT_EQ(manager().JoinFailed(link, marks[who]), underWay[who] ? 1 : 0) << k.label;
            }
            underWay[who] = false;
            ASSERT_NE(manager().SearchProc(link), nullptr) << k.label;
        }
        EXPECT_EQ(holder, k.holder) << k.label;
        EXPECT_EQ(manager().SearchProc(link)->sockHandle(), handles[holder]) << k.label;
        // Every join is over: its mark names nothing any more.
        EXPECT_EQ(manager().JoinFailed(link, marks[1]), 0) << k.label;
        EXPECT_EQ(manager().JoinFailed(link, marks[2]), 0) << k.label;
        if (holder == 0) {
            EXPECT_EQ(manager().unboundLinks(kSession), unboundBefore + 1) << k.label;
            subs.push_back(registerAndBind(link));
            EXPECT_GE(manager().SearchProc(link)->sockHandle(), 0) << k.label;
        } else {
            // A further join is refused: the link holds its socket.
            EXPECT_EQ(join(link), 0u) << k.label;
        }
        EXPECT_EQ(manager().unboundLinks(kSession), unboundBefore) << k.label;
        EXPECT_EQ(manager().DeleteConnection(link), 1) << k.label;
    }
}

// A join ends with its link (deleted, or its session ended, while the join
// is under way): its socket, when it comes, finds nothing to take it. Its
// mark names that join of that link only.
TEST_F(DynamicLinkTest, AJoinEndsWithItsLink)
{
    for (const LinkEnd& k : kLinkEnds) {
        const unsigned link = addLink();
        const unsigned other = addLink();
        const uint64_t mine = join(link);
        const uint64_t theirs = join(other);
        ASSERT_NE(mine, 0u) << k.label;
        bind(other, mine, false);
        EXPECT_EQ(manager().JoinFailed(other, mine), 0) << k.label;
        EXPECT_EQ(manager().JoinFailed(link, theirs), 0) << k.label;
        EXPECT_EQ(manager().JoinFailed(link, 0), 0) << k.label;
        k.end(link);
        EXPECT_EQ(manager().SearchProc(link), nullptr) << k.label;
        bind(link, mine, false);
        EXPECT_EQ(manager().JoinFailed(link, mine), 0) << k.label;
        // The other link's join, named by no one else, is still under way.
        if (manager().SearchProc(other) != nullptr)
            bind(other, theirs);
        manager().DeleteSession(kSession);
    }
}

// A link whose every join failed before a socket came waits as one nobody
// joined: the thread drops it at the login time-out since it was asked for;
// when that has passed already, it ends with its last join, its pending
// registration with it. While a join is under way it outlives the time-out.
// Without a time-out it waits for its session's end. The links are asked
// for and joined under the fixture's long time-out, which then shrinks to
// a second.
TEST_F(DynamicLinkTest, ALinkWhoseJoinsFailedEndsWithTheLoginTimeOut)
{
    unsigned id = 0;
    std::string address;
    int port = 0;
    while (manager().PopRegSubConn(&id, &address, &port) == 1) {
    }
    const uint64_t asking = Infra::CTime::getCurrentMilliSecond();
    const unsigned early = addLink();
    const unsigned late = addLink();
    const uint64_t asked = Infra::CTime::getCurrentMilliSecond();
    const uint64_t earlyJoin = join(early);
    const uint64_t lateJoin = join(late);
    ASSERT_NE(earlyJoin, 0u);
    ASSERT_NE(lateJoin, 0u);
    manager().PushRegSubConn(late, "10.0.0.9", 9000);
    Probe first = makeProbe();
    Probe second = makeProbe();
    setNetCoreLoginTimeout(1);
    EXPECT_EQ(manager().JoinFailed(early, earlyJoin), 1);
    // Not before the time-out: it was asked for after `asking`.
    const bool waits = manager().SearchProc(early) != nullptr;
    if (Infra::CTime::getCurrentMilliSecond() < asking + 1000) {
        EXPECT_TRUE(waits);
    }
    ASSERT_TRUE(waitFor([&] { return manager().SearchProc(early) == nullptr; }));
    EXPECT_GE(Infra::CTime::getCurrentMilliSecond(), asking + 1000);
    while (Infra::CTime::getCurrentMilliSecond() <= asked + 1000)
        ::usleep(20000);
    // Its join still under way, the thread's sweep after that keeps it.
    awaitLinkThreadPass(std::move(first), std::move(second));
    EXPECT_NE(manager().SearchProc(late), nullptr);
    EXPECT_EQ(manager().JoinFailed(late, lateJoin), 1);
    EXPECT_EQ(manager().SearchProc(late), nullptr);
    EXPECT_EQ(manager().PopRegSubConn(&id, &address, &port), 0);
    EXPECT_EQ(join(late), 0u);

    setNetCoreLoginTimeout(0);
    const unsigned kept = addLink();
    EXPECT_EQ(manager().JoinFailed(kept, join(kept)), 1);
    EXPECT_NE(manager().SearchProc(kept), nullptr);
    EXPECT_EQ(manager().unboundLinks(kSession), 1);
    std::unique_ptr<CoreTest::PairConn> sub = registerAndBind(kept);
    EXPECT_GE(manager().SearchProc(kept)->sockHandle(), 0);
}

TEST_F(DynamicLinkTest, SessionEndDeletesItsLinksOnly)
{
    const unsigned mine = addLink();
    const unsigned foreign = addLink(0, kSession + 5);
    std::unique_ptr<CoreTest::PairConn> sub = registerAndBind(mine);
    // The core's teardown of the logged-in main connection.
    conn* c = m_main->c;
    CNetWorkService::instance()->UnRegisterConn(c);
    m_ctx.conns = nullptr;
    m_main.reset();
    EXPECT_EQ(manager().SearchProc(mine), nullptr);
    EXPECT_NE(manager().SearchProc(foreign), nullptr);
    EXPECT_EQ(manager().DeleteConnection(foreign), 1);
}

TEST_F(DynamicLinkTest, PeerCloseOrErrorDeletesOnlyItsLink)
{
    // More links than one select set held: every one is watched.
    constexpr int kLinks = 70;
    std::vector<unsigned> ids;
    std::vector<std::unique_ptr<CoreTest::PairConn>> subs;
    for (int i = 0; i < kLinks; ++i) {
        ids.push_back(addLink());
        subs.push_back(registerAndBind(ids.back()));
    }
    static std::atomic<unsigned> s_ended{0};
    s_ended = 0;
    struct Sink {
        void onEnd(unsigned int id) { s_ended.store(id); }
    } sink;
    // The highest id sorts last in the watch order.
    size_t last = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] > ids[last])
            last = i;
    }
    ASSERT_TRUE(manager().attachSubLinkexception(ids[last], Infra::TFunction1<void, unsigned int>(&Sink::onEnd, &sink)));
    ::close(subs[last]->peer);
    subs[last]->peer = -1;
    ASSERT_TRUE(waitFor([&] { return manager().SearchProc(ids[last]) == nullptr; }));
    EXPECT_EQ(s_ended.load(), ids[last]);
    // A reset (receive error) ends another.
    const size_t reset = last == 0 ? 1 : 0;
    linger hard{1, 0};
    ::setsockopt(subs[reset]->peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(subs[reset]->peer);
    subs[reset]->peer = -1;
    ASSERT_TRUE(waitFor([&] { return manager().SearchProc(ids[reset]) == nullptr; }));
    size_t alive = 0;
    for (unsigned id : ids)
        alive += manager().SearchProc(id) != nullptr;
    EXPECT_EQ(alive, static_cast<size_t>(kLinks - 2));
}

TEST_F(DynamicLinkTest, KeepAliveOnATransmitLinkAndIdleLinks)
{
    const unsigned id = addLink();
    std::unique_ptr<CoreTest::PairConn> sub = registerAndBind(id);
    const unsigned idle = addLink();
    std::unique_ptr<CoreTest::PairConn> idleSub = registerAndBind(idle);
    EXPECT_EQ(manager().subLinkTransmit(id, reinterpret_cast<const uint8_t*>(bareB1().data()), Json::Value(), nullptr,
                                        nullptr),
              -2);
    ASSERT_EQ(manager().initSubLinkTransmiter(id), 1);
    EXPECT_EQ(manager().initSubLinkTransmiter(12345678u), 0);
    EXPECT_EQ(manager().SearchProc(id)->currentCode(), dyTransmit);
    CoreTest::writeAll(sub->peer, keepAlive().data(), kDvripHeaderSize);
    EXPECT_EQ(receive(sub->peer, kDvripHeaderSize), bareB1());
    // Other bytes are dropped; a link without an operation answers nothing.
    CoreTest::writeAll(idleSub->peer, keepAlive().data(), kDvripHeaderSize);
    CoreTest::writeAll(sub->peer, std::string(40, 'x').data(), 40);
    awaitLinkThreadPass();
    EXPECT_TRUE(CoreTest::readSome(idleSub->peer, 0).empty());
    EXPECT_NE(manager().SearchProc(idle), nullptr);
    // An answer to the other bytes would be queued before this message.
    std::string header(kDvripHeaderSize, '\0');
    header[0] = static_cast<char>(0xF6);
    ASSERT_EQ(manager().subLinkTransmit(id, reinterpret_cast<const uint8_t*>(header.data()), Json::Value("mark"),
                                        nullptr, nullptr),
              0);
    const std::string mark = receive(sub->peer, kDvripHeaderSize + 7);
    ASSERT_EQ(mark.size(), kDvripHeaderSize + 7);
    EXPECT_EQ(static_cast<uint8_t>(mark[0]), 0xF6);
    EXPECT_EQ(mark.substr(kDvripHeaderSize), "\"mark\"\n");
}

TEST_F(DynamicLinkTest, UdpLinksUseTheServerSocketAndTheSessionAddress)
{
    NetFramework::CSockDgram dgram;
    ASSERT_EQ(dgram.Open(nullptr), 0);
    const unsigned id = addLink(CNetDynamicProc::protoUdp);
    ASSERT_EQ(manager().RegisterSubConn(kSession, id, &dgram, 0, nullptr), 1);
    CNetDynamicProc* proc = manager().SearchProc(id);
    std::string fault;
    // Another receiver than the session's address: refused before anything.
    EXPECT_EQ(manager().SetConnOperation(id, dyMonitor, lines({"channel:9", "state:1", "IP:10.9.9.9", "Port:37778"}),
                                         &fault),
              1);
    EXPECT_EQ(proc->currentCode(), 0);
    EXPECT_EQ(manager().SetConnOperation(id, dyMonitor, lines({"channel:9", "state:1", "IP:127.0.0.1", "Port:37778"}),
                                         &fault),
              1);
    EXPECT_EQ(proc->currentCode(), dyMonitor);
    const sockaddr_in peer = proc->operation()->peerAddr();
    EXPECT_EQ(peer.sin_family, AF_INET);
    EXPECT_EQ(peer.sin_port, 37778);
    EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    // Deleting the link leaves the server's socket open.
    EXPECT_EQ(manager().DeleteConnection(id), 1);
    EXPECT_TRUE(dgram.IsValid());
    EXPECT_NE(::fcntl(dgram.GetHandle(), F_GETFD), -1);
}

// A rights client whose login has its own id.
class IdClient : public DVRIPTest::CRightsClient {
public:
    explicit IdClient(int id) : CRightsClient([](const char*) { return true; }), m_id(id) {}
    bool getID(int& id) override
    {
        id = m_id;
        return true;
    }

private:
    int m_id;
};

TEST_F(DynamicLinkTest, TalksOnUdpLinksOfTwoLoginsEachFindTheirOwnLogin)
{
    // A second login from the same address, whose user has another id.
    constexpr int kOther = kSession + 1;
    CUserHelper otherHelper;
    otherHelper.setUser(Component::TComPtr<Component::IClient>(new IdClient(2), nullptr));
    SesionInfo_t otherLogin;
    otherLogin.user = &otherHelper;
    auto other = std::make_unique<CoreTest::PairConn>();
    NetCoreContext otherCtx;
    other->c->loggedIn = 1;
    other->c->context = &otherLogin;
    other->c->ulConnSequenceFlag = kOther;
    other->c->ctx = &otherCtx;
    otherCtx.conns = other->c;
    CNetWorkService::instance()->RegisterConn(other->c);

    DVRIPTest::FakeTalkBack talk;
    DVRIPTest::FakeTalkBackFactory factory(&talk);
    // Both UDP links hold the server's one datagram socket.
    NetFramework::CSockDgram dgram;
    ASSERT_EQ(dgram.Open(nullptr), 0);
    const unsigned mine = addLink(CNetDynamicProc::protoUdp);
    const unsigned theirs = addLink(CNetDynamicProc::protoUdp, kOther);
    ASSERT_EQ(manager().RegisterSubConn(kSession, mine, &dgram, 0, nullptr), 1);
    ASSERT_EQ(manager().RegisterSubConn(kOther, theirs, &dgram, 0, nullptr), 1);
    ASSERT_EQ(manager().SearchProc(mine)->sockHandle(), manager().SearchProc(theirs)->sockHandle());

    // Whichever link sorts first, each talk reaches its own login: the
    // compact is asked for with that login's user id.
    const std::string start = lines({"Channel:1", "EncodeFormat:4", "State:1", "IP:127.0.0.1", "Port:37778"});
    struct Case {
        unsigned link;
        int loginId;
    } cases[] = {{theirs, 2}, {mine, 1}};
    for (const Case& c : cases) {
        std::string fault;
        EXPECT_EQ(manager().SetConnOperation(c.link, dyTalk, start, &fault), 0) << c.loginId;
        ASSERT_FALSE(factory.calls().empty());
        EXPECT_EQ(std::get<0>(factory.calls().back()), (Zolva2ProtocolCompact::TalkBackCompactKey{1, 0, c.loginId}));
        std::string stop = lines({"Channel:1", "State:0", "IP:127.0.0.1", "Port:37778"});
        EXPECT_EQ(manager().SetConnOperation(c.link, dyTalk, stop, &fault), 0) << c.loginId;
    }
    EXPECT_EQ(factory.calls().size(), 2u);

    // The talks hold the compact: they go before it.
    manager().DeleteConnection(mine);
    manager().DeleteSession(kOther);
    other->c->loggedIn = 0;
    CNetWorkService::instance()->UnRegisterConn(other->c);
    otherCtx.conns = nullptr;
    other.reset();
}

TEST_F(DynamicLinkTest, MulticastLinksShareOneHandle)
{
    const unsigned a = addLink(CNetDynamicProc::protoMulticast);
    const unsigned b = addLink(CNetDynamicProc::protoMulticast);
    const int handle = CNetDynamicProc::multicastHandle();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(manager().SearchProc(a)->sockHandle(), handle);
    EXPECT_EQ(manager().SearchProc(b)->sockHandle(), handle);
    EXPECT_EQ(manager().DeleteConnection(a), 1);
    EXPECT_NE(::fcntl(handle, F_GETFD), -1);
    // A multicast live view makes only the multicast helper.
    std::string fault;
    manager().SetConnOperation(b, dyMonitor, lines({"channel:0", "state:1", "stream:0"}), &fault);
    CDyOperation* op = manager().SearchProc(b)->operation();
    ASSERT_NE(op, nullptr);
    EXPECT_NE(op->mcastHelper(), nullptr);
    EXPECT_EQ(op->captureHelper(), nullptr);
    EXPECT_EQ(manager().DeleteConnection(b), 1);
    EXPECT_NE(::fcntl(handle, F_GETFD), -1);
}

TEST_F(DynamicLinkTest, PreviewFailsHereAndMakesNothing)
{
    const unsigned id = addLink();
    std::unique_ptr<CoreTest::PairConn> sub = registerAndBind(id);
    std::string fault;
    EXPECT_EQ(manager().SetConnOperation(id, dyPreview, lines({"SplitType:4", "Channel:1"}), &fault), 1);
    EXPECT_EQ(manager().SetConnOperation(id, dyPreview, lines({"Channel:1"}), &fault), 1);
    CDyOperation* op = manager().SearchProc(id)->operation();
    EXPECT_EQ(op->captureHelper(), nullptr);
    EXPECT_EQ(op->mcastHelper(), nullptr);
    EXPECT_TRUE(op->isAlive(dyPreview));
    // The same object serves the next request.
    EXPECT_EQ(manager().SetConnOperation(id, dyMonitorPolicy, lines({"policy:1"}), &fault), 1);
    EXPECT_EQ(manager().SearchProc(id)->operation(), op);
    EXPECT_EQ(op->creatingCode(), dyPreview);
    // Compressed playback needs a channel this device does not have.
    EXPECT_EQ(manager().SetConnOperation(id, dyPlayCompress, lines({"StartTime:1", "EndTime:2", "SubChannels:1&2"}),
                                         &fault),
              1);
    EXPECT_EQ(manager().SetConnOperation(id, dyPlayCompressControl, lines({"Method:GetParameterNames", "SubChannels:1"}),
                                         &fault),
              0);
    EXPECT_EQ(manager().SetConnOperation(id, dyPlayCompressControl, lines({"Method:Set", "SubChannels:1"}), &fault), 1);
    EXPECT_EQ(manager().SetConnOperation(id, dyPlayCompressControl, lines({"Method:-1", "SubChannels:1"}), &fault), 1);
}

TEST_F(DynamicLinkTest, TalkChannelChecks)
{
    const unsigned id = addLink();
    std::unique_ptr<CoreTest::PairConn> sub = registerAndBind(id);
    std::string fault;
    EXPECT_EQ(manager().SetConnOperation(id, dyTalk, lines({"Channel:-1", "State:1"}), &fault), 1);
    EXPECT_EQ(manager().SetConnOperation(id, dyTalk, lines({"Channel:40", "State:1"}), &fault), 1);
    EXPECT_EQ(manager().SetConnOperation(id, dyTalk, lines({"Channel:0", "State:0"}), &fault), 1);
    EXPECT_EQ(manager().SearchProc(id)->operation()->talkProcess(), nullptr);
}

TEST(SubLinkTransmit, PiecesReadByAnIndependentReader)
{
    Component::initComponentFramework();
    ASSERT_GE(NetTransmit::InitTransmit(2, 2048, 20, 64, 0), 0);
    CoreTest::TempWorkDir dir;
    struct Case {
        const char* what;
        size_t json;  // length of the JSON text, line feed included
        size_t data;
        std::string pieces;
    } cases[] = {
        {"small", 100, 0, "f6 100 9\n"},
        {"long text", 40000, 0, "f6 32768 0\nf6 7232 1\nf6 0 2\n"},
        {"text and data", 100, 70000, "f6 100 0\nf6 32768 1\nf6 32768 2\nf6 4464 3\n"},
        {"a whole block of text", 32768, 1, "f6 32768 0\nf6 0 1\nf6 1 2\n"},
    };
    uint8_t header[32] = {};
    header[0] = 0xF6;
    header[3] = 0x68;
    header[15] = 9;
    header[16] = 0x55;
    for (const Case& c : cases) {
        CoreTest::PairConn link;
        // A JSON string of n characters writes as n + 3 bytes with quotes
        // and the line feed.
        Json::Value body(std::string(c.json - 3, 'j'));
        Memory::CPacket data(c.data);
        for (size_t i = 0; i < c.data; ++i)
            data.getBuffer()[i] = static_cast<uint8_t>(i * 7);
        size_t pieces = 0;
        for (char ch : c.pieces)
            pieces += ch == '\n';
        const size_t total = c.json + c.data + 32 * pieces;
        {
            CSubLinkTransmit transmit(link.c->sock, 5);
            EXPECT_TRUE(transmit.started());
            int queued = -1;
            EXPECT_EQ(transmit.transmit(header, body, c.data ? &data : nullptr, &queued), 0) << c.what;
            std::string wire = [&] {
                std::vector<uint8_t> got = CoreTest::readExactly(link.peer, total);
                return std::string(got.begin(), got.end());
            }();
            ASSERT_EQ(wire.size(), total) << c.what;
            // Nothing more than the message: a message sent after it comes
            // next.
            Json::Value mark("mark");
            EXPECT_EQ(transmit.transmit(header, mark, nullptr, nullptr), 0) << c.what;
            const std::vector<uint8_t> next = CoreTest::readExactly(link.peer, 32 + 7);
            ASSERT_EQ(next.size(), 32u + 7) << c.what;
            EXPECT_EQ(next[0], 0xF6) << c.what;
            EXPECT_EQ(std::string(next.begin() + 32, next.end()), "\"mark\"\n") << c.what;
            dir.write("wire", wire);
        }
        int rc = 0;
        const std::string out = CoreTest::shell("python3 '" VL_SOURCE_DIR "/dvrip/src/dynamic/tests/link_reader.py' '" +
                                                    dir.path + "/wire' '" + dir.path + "/payload'",
                                                &rc);
        EXPECT_EQ(rc, 0) << out;
        EXPECT_EQ(out, c.pieces) << c.what;
        FILE* f = std::fopen((dir.path + "/payload").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::string payload;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            payload.append(buf, n);
        std::fclose(f);
        std::string expected = "\"" + std::string(c.json - 3, 'j') + "\"\n";
        expected.append(reinterpret_cast<const char*>(data.getBuffer()), c.data);
        EXPECT_TRUE(payload == expected) << c.what;
    }
}

class FakeComposite : public TFake<Media::IVideoComposite> {
public:
    bool setComposite(int, const std::vector<int>&) override { return true; }
    bool setMultiPreviewMode(int split, int channel, int* preview) override
    {
        modes.push_back(split);
        *preview = channel == 3 ? -1 : 20;
        return channel != 2;
    }
    bool getPlaybackCompressModes(int, int* m, int* count) override
    {
        m[0] = 0;
        m[1] = 2;
        m[2] = 5;
        *count = 3;
        return true;
    }
    std::vector<int> modes;
};

class FakeLogicDevices : public TFake<DeviceManager::ILogicDeviceManager> {
public:
    bool getTable(const char* name, Json::Value& table) override
    {
        if (std::string(name) != "Input")
            return false;
        table["Input"]["CompressPlay"].append(6);
        return true;
    }
};

TEST(CompositeHelpers, Tables)
{
    struct Case {
        const char* name;
        int code;
        bool found;
    } names[] = {{"2CIF", 2, true}, {"BCIF", 2, true}, {"QVGA", 6, true}, {"WVGA", 36, true},
                 {"720", 17, true}, {"nope", 3, false}, {"", 3, false}};
    for (const Case& c : names) {
        int code = -9;
        EXPECT_EQ(getResolutionCode(c.name, &code), c.found) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
    struct Split {
        const char* text;
        std::vector<int> channels;
    } splits[] = {{"1&3&4", {0, 2, 3}}, {"2&&5", {1}}, {"", {}}, {"&1", {}}, {"x&2", {-1, 1}}};
    for (const Split& s : splits) {
        std::vector<int> got;
        EXPECT_TRUE(parseSubChannels(s.text, &got));
        EXPECT_EQ(got, s.channels) << s.text;
    }
    EXPECT_STREQ(compositeErrorName(0x100C0003u), "CompressOpened");
    EXPECT_EQ(compositeErrorName(7), nullptr);
}

TEST(CompositeHelpers, WithAndWithoutAComposite)
{
    CoreTest::TempWorkDir dir;
    CoreTest::initLocalDevice(dir, 0);
    std::string text;
    EXPECT_EQ(getCompressPlayChannel(), -1);
    EXPECT_FALSE(getCompressSupportModes(&text));
    EXPECT_EQ(getMultiPreviewChannel(lines({"SplitType:4", "Channel:1"})), -1);

    FakeComposite composite;
    TFakeFactory<Media::IVideoComposite> factory(&composite);
    FakeLogicDevices devices;
    TFakeFactory<DeviceManager::ILogicDeviceManager> devicesFactory(&devices);
    EXPECT_EQ(getCompressPlayChannel(), 6);
    EXPECT_TRUE(getCompressSupportModes(&text));
    EXPECT_EQ(text, "1,4,9");
    // "SplitType" must be there even with "Channel".
    EXPECT_EQ(getMultiPreviewChannel(lines({"Channel:1"})), -1);
    EXPECT_TRUE(composite.modes.empty());
    EXPECT_EQ(getMultiPreviewChannel(lines({"SplitType:36", "Channel:1"})), 20);
    EXPECT_EQ(getMultiPreviewChannel(lines({"SplitType:32", "Channel:1"})), 20);
    EXPECT_EQ(composite.modes, (std::vector<int>{10, 10}));
    EXPECT_EQ(getMultiPreviewChannel(lines({"SplitType:5", "Channel:1"})), -1);
    EXPECT_EQ(getMultiPreviewChannel(lines({"SplitType:4", "Channel:2"})), -1);
    EXPECT_EQ(getMultiPreviewChannel(lines({"SplitType:4", "Channel:3"})), -1);
}

Infra::SystemTime at(int y, int mo, int d, int h, int mi, int s)
{
    Infra::SystemTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return t;
}

class DynamicPlaybackTest : public DynamicLinkTest {
protected:
    void SetUp() override
    {
        DynamicLinkTest::SetUp();
        // After the device's components: its set-up starts a new registry.
        m_finderFactory = std::make_unique<RecordTest::FakeFinderFactory>(&m_finder);
        m_storageFactory = std::make_unique<TFakeFactory<Storage::IStorage>>(&m_storage);
        Json::Value item;
        item["FilePath"] = "/mnt/a/x.dav";
        item["Types"].append("dav");
        item["StartTime"] = "2017-03-05 14:00:00";
        item["Cluster"] = 0;
        m_finder.items.append(item);
        m_id = addLink();
        m_sub = registerAndBind(m_id);
    }
    int run(int code, const std::string& request)
    {
        std::string fault;
        return manager().SetConnOperation(m_id, code, request, &fault);
    }
    RecordProcess* record() { return manager().SearchProc(m_id)->operation()->recordProcess(); }
    Storage::CStreamReader* reader() { return record()->reader(); }

    RecordTest::FakeFinder m_finder;
    std::unique_ptr<RecordTest::FakeFinderFactory> m_finderFactory;
    RecordTest::FakeDirs m_storage;
    std::unique_ptr<TFakeFactory<Storage::IStorage>> m_storageFactory;
    unsigned m_id = 0;
    std::unique_ptr<CoreTest::PairConn> m_sub;
};

TEST_F(DynamicPlaybackTest, StartValidationTypesAndModes)
{
    const std::string times = lines({"StartTime:2017&3&5&14&0&0", "EndTime:2017&3&5&15&0&0"});
    struct Case {
        const char* what;
        int code;
        std::string request;
        int result;
    } refused[] = {
        {"channel 0", dyPlayback, lines({"channel:0"}) + times, 1},
        {"channel beyond the device", dyPlayback, lines({"channel:5"}) + times, 1},
        {"IsTime 2", dyPlayback, lines({"channel:1", "IsTime:2"}) + times, 1},
        {"no end", dyPlayback, lines({"channel:1", "StartTime:2017&3&5&14&0&0"}), 1},
        {"no start", dyDownload, lines({"channel:1", "EndTime:2017&3&5&14&0&0"}), 1},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(run(c.code, c.request), c.result) << c.what;
        EXPECT_EQ(record(), nullptr) << c.what;
    }
    // Before a start, control requests fail.
    EXPECT_EQ(run(dyPlayPause, lines({"channel:1", "Pause:0"})), 1);
    EXPECT_EQ(run(dyPlaySpeed, lines({"channel:1", "speed:2"})), 1);
    EXPECT_EQ(run(dyReaderValue, "2"), 1);

    struct Start {
        const char* what;
        int code;
        std::string extra;
        const char* type;  // the finder's condition
        int mode;
        bool end;
    } starts[] = {
        {"playback", dyPlayback, lines({"Type:7"}), "dav", 0, false},
        {"playback by time backwards", dyPlayback, lines({"IsTime:1", "Direction:1", "Type:SynopsisRecord"}), "dav", 2,
         true},
        {"download", dyDownload, lines({"Direction:1", "Type:4"}), "jpg", 1, true},
    };
    for (const Start& s : starts) {
        m_finder.conditions.clear();
        ASSERT_EQ(run(s.code, lines({"channel:2"}) + times + s.extra), 0) << s.what;
        ASSERT_NE(record(), nullptr);
        EXPECT_EQ(record()->getState(), RecordProcess::stateStarted) << s.what;
        ASSERT_FALSE(m_finder.conditions.empty()) << s.what;
        EXPECT_EQ(m_finder.conditions[0]["Types"][0].asString(), s.type) << s.what;
        EXPECT_EQ(reader()->mode(), s.mode) << s.what;
        EXPECT_EQ(reader()->channel(), 1) << s.what;
        EXPECT_EQ(m_finder.conditions[0]["EndTime"].asString() != "2038-01-01 00:00:00", s.end) << s.what;
        // A second start fails while reading; a stop allows the next.
        EXPECT_EQ(run(s.code, lines({"channel:2"}) + times + s.extra), 1) << s.what;
        EXPECT_EQ(run(dyPlayStop, lines({"channel:2"})), 0) << s.what;
        EXPECT_EQ(record()->getState(), RecordProcess::stateStopped) << s.what;
    }
    EXPECT_EQ(m_finder.conditions[0]["Flags"][0].asString(), "");
}

TEST_F(DynamicPlaybackTest, ReaderValueReachesEveryLinkOfTheSession)
{
    const std::string start = lines({"channel:1", "StartTime:2017&3&5&14&0&0", "EndTime:2017&3&5&15&0&0"});
    ASSERT_EQ(run(dyPlayback, start), 0);
    const unsigned other = addLink();
    std::unique_ptr<CoreTest::PairConn> otherSub = registerAndBind(other);
    EXPECT_EQ(manager().SetSessionOperation(kSession, dyReaderValue, "2.5"), 1);
    EXPECT_FLOAT_EQ(reader()->speed(), 2.5f);
    // The other link has no reader: its request failed and changed nothing.
    EXPECT_EQ(manager().SearchProc(other)->operation()->recordProcess(), nullptr);
    EXPECT_EQ(manager().SearchProc(other)->currentCode(), dyReaderValue);
    // Ended here, after the look at its processor: otherwise the link
    // thread ends it when its peer closes below, racing that look.
    EXPECT_EQ(manager().DeleteConnection(other), 1);
}

TEST_F(DynamicPlaybackTest, SeeksPausesSpeedsAndKeepAlives)
{
    const std::string start = lines({"channel:1", "StartTime:2017&3&5&14&0&0", "EndTime:2017&3&5&15&0&0"});
    ASSERT_EQ(run(dyPlayback, start), 0);
    EXPECT_EQ(run(dyPlayOffset, lines({"channel:1", "OffsetType:0", "Length:10"})), 0);
    EXPECT_EQ(reader()->offset(), 10240u);
    EXPECT_EQ(run(dyPlayOffset, lines({"channel:1", "OffsetType:1", "Length:60"})), 0);
    EXPECT_EQ(reader()->position().hour, 14);
    EXPECT_EQ(reader()->position().minute, 1);
    EXPECT_EQ(reader()->position().second, 0);

    EXPECT_EQ(run(dyPlayPause, lines({"channel:1", "Pause:0"})), 0);
    EXPECT_EQ(record()->getState(), RecordProcess::statePaused);
    // Pause 1 resumes.
    EXPECT_EQ(run(dyPlayPause, lines({"channel:1", "Pause:1"})), 0);
    EXPECT_EQ(record()->getState(), RecordProcess::stateStarted);

    EXPECT_EQ(run(dyPlaySpeed, lines({"channel:1", "speed:4", "speedMode:1", "position:0"})), 0);
    EXPECT_FLOAT_EQ(reader()->speed(), 0.25f);
    EXPECT_EQ(run(dyPlaySpeed, lines({"channel:1", "speed:0", "speedMode:1", "position:0"})), 1);
    EXPECT_EQ(run(dyPlaySpeed, lines({"channel:1", "speed:2", "speedMode:0", "position:7"})), 1);
    EXPECT_EQ(run(dyReaderValue, "1.5"), 0);
    EXPECT_FLOAT_EQ(reader()->speed(), 1.5f);

    // An idle (paused) playback link answers keep-alives.
    ASSERT_EQ(run(dyPlayPause, lines({"channel:1", "Pause:0"})), 0);
    CoreTest::writeAll(m_sub->peer, keepAlive().data(), kDvripHeaderSize);
    EXPECT_EQ(receive(m_sub->peer, kDvripHeaderSize), bareB1());
}

TEST_F(DynamicLinkTest, LiveViewStreamsOnTheLinkAndAnswersKeepAlives)
{
    LiveTest::CFakeSourceFactory sources;
    const unsigned id = addLink();
    std::unique_ptr<CoreTest::PairConn> sub = registerAndBind(id);
    std::string fault;
    const std::string start = lines({"channel:0", "state:1", "stream:0"});
    ASSERT_EQ(manager().SetConnOperation(id, dyMonitor, start, &fault), 0);
    CDyOperation* op = manager().SearchProc(id)->operation();
    CVideoCaptureHelper* helper = op->captureHelper();
    ASSERT_NE(helper, nullptr);
    // A second start is answered by the same helper.
    ASSERT_EQ(manager().SetConnOperation(id, dyMonitor, lines({"channel:2", "state:1", "stream:1"}), &fault), 0);
    EXPECT_EQ(op->captureHelper(), helper);
    EXPECT_EQ(helper->channel(), 0);
    LiveTest::CFakeSource* source = sources.source(0, 0);
    ASSERT_TRUE(waitFor([&] { return source->consumers() == 1; }));
    source->push(LiveTest::makeFrame(LiveTest::pattern(40)));
    std::vector<uint8_t> m = LiveTest::readMessage(sub->peer);
    ASSERT_EQ(m.size(), 72u);
    EXPECT_EQ(m[0], 0xBC);
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 32, m.end()), LiveTest::pattern(40));
    CoreTest::writeAll(sub->peer, keepAlive().data(), kDvripHeaderSize);
    EXPECT_EQ(receive(sub->peer, kDvripHeaderSize), bareB1());
    EXPECT_EQ(manager().SetConnOperation(id, dyMonitorPolicy, lines({"policy:1"}), &fault), 0);
    EXPECT_EQ(manager().SetConnOperation(id, dyMonitor, lines({"channel:0", "state:0", "stream:0"}), &fault), 0);
    EXPECT_FALSE(helper->isStarted());
    EXPECT_EQ(manager().DeleteConnection(id), 1);
}

TEST_F(DynamicLinkTest, TalkCarriesAudioBothWaysAndItsEndRemovesTheLink)
{
    DVRIPTest::FakeTalkBack talk;
    DVRIPTest::FakeTalkBackFactory factory(&talk);
    const unsigned id = addLink();
    std::unique_ptr<CoreTest::PairConn> sub = registerAndBind(id);
    std::string fault;
    ASSERT_EQ(manager().SetConnOperation(id, dyTalk, lines({"Channel:1", "EncodeFormat:4", "State:1"}), &fault), 0);
    EXPECT_EQ(manager().SearchProc(id)->operation()->encodeFormat(), 4);
    ASSERT_TRUE(talk.encoding());
    // The client's audio reaches the decoder, the device's the link.
    std::string audio(kDvripHeaderSize, '\0');
    audio[0] = 0x1D;
    audio[4] = 5;
    audio += "hello";
    CoreTest::writeAll(sub->peer, audio.data(), audio.size());
    ASSERT_TRUE(waitFor([&] { return talk.played().size() == 1; }));
    EXPECT_EQ(talk.played()[0], "hello");
    ASSERT_TRUE(talk.deliver(3, "device"));
    const std::string back = receive(sub->peer, kDvripHeaderSize + 6);
    ASSERT_EQ(back.size(), kDvripHeaderSize + 6);
    EXPECT_EQ(static_cast<uint8_t>(back[0]), 0x1D);
    EXPECT_EQ(back.substr(kDvripHeaderSize), "device");
    // Silence ends the talk; the thread then removes the dead link.
    CTalkBackProcess::setSilentWaits(1);
    EXPECT_TRUE(waitFor([&] { return manager().SearchProc(id) == nullptr; }));
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
