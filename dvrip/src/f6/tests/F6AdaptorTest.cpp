// The F6 adaptor against the program's own JSON-RPC server (in process):
// logins, the request kinds, replies and notifications mapped back to the
// DVRIP client's ids; and the adaptor manager's table rules with a
// scripted adaptor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/LoginDigest.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "dvrip/src/f6/F6AdaptorManager.h"
#include "dvrip/src/f6/F6AdaptorServer.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/f6/tests/F6TestService.h"
#include "infra/component/Component.h"
#include "infra/infra3/Mutex.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "netframework/NetThread.h"
#include "netframework/SockAddrIPv4.h"
#include "rpcframework/server/RPCServer.h"

namespace Zolva {
namespace F6Adaptor {
namespace vl_test_F6AdaptorTest {

using Memory::CPacket;

using F6Test::TestSupplier;

struct Received {
    Json::Value message;
    detail::msg_type_t type;
};

struct Inbox {
    Infra::CMutex lock;
    std::vector<Received> items;
};

Inbox& inbox()
{
    static Inbox box;
    return box;
}

void receive(const Json::Value& message, CPacket*, detail::msg_type_t type)
{
    Infra::CGuard guard(inbox().lock);
    inbox().items.push_back({message, type});
}

void otherReceiver(const Json::Value&, CPacket*, detail::msg_type_t) {}

bool waitItems(size_t n)
{
    for (int i = 0; i < 3000; ++i) {
        {
            Infra::CGuard guard(inbox().lock);
            if (inbox().items.size() >= n)
                return true;
        }
        ::usleep(10000);
    }
    return false;
}

Json::Value loginRequest()
{
    Json::Value r(Json::objectValue);
    r["serverAddress"] = "127.0.0.1";
    r["serverPort"] = 5000;
    r["userName"] = "admin";
    r["password"] = "pa55word";
    return r;
}

class F6Server : public ::testing::Test {
protected:
    void SetUp() override
    {
        DVRIP::CoreTest::initLocalDevice(m_dir, 1);
        Json::Value tables(Json::objectValue);
        tables["Service"]["Name"] = "admin";
        tables["Service"]["Password"] = Manager::scramblePassword("pa55word");
        m_dir.write("config1", Utils::jsonWriteStyled(tables));
        ASSERT_TRUE(LocalTest::loadDeviceConfig(m_dir.path));
        signal(SIGPIPE, SIG_IGN);
        NetFramework::CNetThread::CreateThreadPool(2, false);
        NetFramework::CSockAddrIPv4 address("127.0.0.1", 0);
        RPCFramework::CRPCServer* server = RPCFramework::CRPCServer::CreateSvr(address, 2, nullptr);
        ASSERT_NE(server, nullptr);
        server->RegisterSupplier("testGroup", new TestSupplier);
    }

    DVRIP::CoreTest::TempWorkDir m_dir;
};

TEST_F(F6Server, LoginsAndTheirRefusals)
{
    // One step with the defaults (no "loginTime", no "clientType").
    CF6Server* a = new CF6Server;
    Json::Value reply;
    ASSERT_TRUE(a->login(loginRequest(), reply)) << Utils::jsonWriteCompact(reply);
    EXPECT_NE(a->getSessionId(), 0u);
    EXPECT_TRUE(a->isSessionOpen());
    Json::Value out;
    EXPECT_TRUE(a->logout(out));
    EXPECT_FALSE(a->logout(out));  // no open session any more
    a->Close();

    // A required member missing or mistyped: nothing is sent.
    for (const char* member : {"serverAddress", "serverPort", "userName", "password"}) {
        CF6Server* b = new CF6Server;
        Json::Value request = loginRequest();
        request[member] = Json::Value(Json::arrayValue);
        Json::Value unchanged(Json::objectValue);
        unchanged["mark"] = 1;
        EXPECT_FALSE(b->login(request, unchanged)) << member;
        EXPECT_EQ(unchanged["mark"].asInt(), 1);
        EXPECT_FALSE(b->isSessionOpen());
        b->Close();
    }

    // A wrong password: the server's refusal is left in the reply.
    CF6Server* c = new CF6Server;
    Json::Value wrong = loginRequest();
    wrong["password"] = "nope";
    Json::Value refused;
    EXPECT_FALSE(c->login(wrong, refused));
    EXPECT_TRUE(refused["error"]["code"].isIntegral());
    c->Close();

    // Two steps: the challenge, then a second step of another session fails
    // without sending; the right session logs in.
    CF6Server* d = new CF6Server;
    Json::Value first = loginRequest();
    first["loginTime"] = "first";
    first["password"] = "*******";
    first["clientType"] = "Local";
    Json::Value challenge;
    ASSERT_TRUE(d->login(first, challenge));
    ASSERT_TRUE(challenge["params"]["random"].isString());
    uint32_t session = d->getSessionId();
    Json::Value second = loginRequest();
    second["loginTime"] = "second";
    second["session"] = session + 1;
    Json::Value untouched;
    EXPECT_FALSE(d->login(second, untouched));
    EXPECT_TRUE(untouched.isNull());
    std::string realm = challenge["params"]["realm"].asString();
    std::string random = challenge["params"]["random"].asString();
    second["session"] = session;
    second["password"] = Manager::computeLoginDigest("admin", random, "pa55word");
    second["passwordType"] = "Default";
    second["clientType"] = "Local";
    Json::Value done;
    EXPECT_TRUE(d->login(second, done)) << Utils::jsonWriteCompact(done);
    EXPECT_EQ(d->getSessionId(), session);
    d->logout(out);
    d->Close();
}

TEST_F(F6Server, RequestKindsRepliesAndNotifications)
{
    CF6Server* adaptor = new CF6Server;
    Json::Value reply;
    ASSERT_TRUE(adaptor->login(loginRequest(), reply));
    CPacket none;

    Json::Value call(Json::objectValue);
    call["method"] = "test.echo";
    call["id"] = 77;
    // No receiver yet: nothing is sent.
    EXPECT_FALSE(adaptor->f6_call(call, none));
    // Detach of a receiver never attached.
    CF6Server::Receiver receiver(&receive);
    EXPECT_FALSE(adaptor->detach(receiver));
    ASSERT_TRUE(adaptor->attach(receiver));
    EXPECT_TRUE(adaptor->attach(receiver));  // already attached
    EXPECT_FALSE(adaptor->attach(CF6Server::Receiver(&otherReceiver)));

    // "id" must be integral (a bool counts), "method" a string.
    Json::Value bad = call;
    bad["id"] = "5";
    EXPECT_FALSE(adaptor->f6_call(bad, none));
    bad = call;
    bad["method"] = 3;
    EXPECT_FALSE(adaptor->f6_call(bad, none));

    ASSERT_TRUE(adaptor->f6_call(call, none));
    ASSERT_TRUE(waitItems(1));
    Json::Value flag = call;
    flag["id"] = true;
    ASSERT_TRUE(adaptor->f6_call(flag, none));
    ASSERT_TRUE(waitItems(2));

    Json::Value attach(Json::objectValue);
    attach["method"] = "test.attach";
    attach["id"] = 500;
    ASSERT_TRUE(adaptor->f6_call(attach, none));
    ASSERT_TRUE(waitItems(3));
    uint32_t sid;
    {
        Infra::CGuard guard(inbox().lock);
        EXPECT_EQ(inbox().items[0].message["id"].asUInt(), 77u);
        EXPECT_EQ(inbox().items[0].type, detail::msg_call);
        EXPECT_EQ(inbox().items[1].message["id"].asUInt(), 1u);
        EXPECT_EQ(inbox().items[2].type, detail::msg_attach);
        EXPECT_EQ(inbox().items[2].message["id"].asUInt(), 500u);
        sid = inbox().items[2].message["params"]["SID"].asUInt();
    }
    ASSERT_NE(sid, 0u);

    // Two notifications come back as the attach's, with its id.
    for (int n = 1; n <= 2; ++n) {
        Json::Value fire(Json::objectValue);
        fire["method"] = "test.fire";
        fire["id"] = 600 + n;
        fire["params"]["SID"] = sid;
        fire["params"]["n"] = n;
        ASSERT_TRUE(adaptor->f6_call(fire, none));
    }
    ASSERT_TRUE(waitItems(7));
    int notes = 0;
    {
        Infra::CGuard guard(inbox().lock);
        for (size_t i = 3; i < inbox().items.size(); ++i) {
            const Received& r = inbox().items[i];
            if (r.message["method"].asString() == "client.notifyTest") {
                ++notes;
                EXPECT_EQ(r.type, detail::msg_attach);
                EXPECT_EQ(r.message["id"].asUInt(), 500u);
            } else {
                EXPECT_EQ(r.type, detail::msg_call);
            }
        }
    }
    EXPECT_EQ(notes, 2);

    // A detach that names no subscription is refused; the right one
    // removes the attach record and comes back as a detach.
    Json::Value stray(Json::objectValue);
    stray["method"] = "test.detach";
    stray["id"] = 800;
    stray["params"]["SID"] = sid + 1000;
    EXPECT_FALSE(adaptor->f6_call(stray, none));
    Json::Value detach(Json::objectValue);
    detach["method"] = "test.detach";
    detach["id"] = 801;
    detach["params"]["SID"] = sid;
    ASSERT_TRUE(adaptor->f6_call(detach, none));
    ASSERT_TRUE(waitItems(8));
    {
        Infra::CGuard guard(inbox().lock);
        bool found = false;
        for (const Received& r : inbox().items) {
            if (r.message["id"].asUInt() == 801u) {
                found = true;
                EXPECT_EQ(r.type, detail::msg_detach);
            }
            EXPECT_NE(r.message["id"].asUInt(), 800u);
        }
        EXPECT_TRUE(found);
    }
    EXPECT_TRUE(adaptor->detach(receiver));
    Json::Value out;
    adaptor->logout(out);
    adaptor->Close();
}

// The manager's rules with an adaptor whose login is scripted.
struct FakeAdaptor {
    static std::atomic<int> closed;
    static std::atomic<int> loggedOut;
    static std::atomic<uint32_t> nextSession;
    static std::atomic<bool> loginResult;

    bool login(const Json::Value&, Json::Value&)
    {
        session = nextSession.load();
        return loginResult.load();
    }
    uint32_t getSessionId() { return session; }
    bool logout(Json::Value&)
    {
        ++loggedOut;
        return true;
    }
    void Close()
    {
        ++closed;
        delete this;
    }
    uint32_t session = 0;
};
std::atomic<int> FakeAdaptor::closed{0};
std::atomic<int> FakeAdaptor::loggedOut{0};
std::atomic<uint32_t> FakeAdaptor::nextSession{0};
std::atomic<bool> FakeAdaptor::loginResult{true};

TEST(F6AdaptorManager, TableRules)
{
    typedef TF6AdptorManager<FakeAdaptor> Manager;
    Manager* m = Manager::instance();
    Json::Value request(Json::objectValue), reply;

    // A second step for a session nobody registered.
    request["session"] = 41;
    EXPECT_FALSE(m->create(request, reply));
    EXPECT_EQ(m->size(), 0u);

    // A first step registers under its session.
    FakeAdaptor::nextSession = 5;
    ASSERT_TRUE(m->allocImp(Json::Value(), reply));
    EXPECT_EQ(m->size(), 1u);
    // Its second step comes back with another id: one entry, the new one.
    request["session"] = 5;
    FakeAdaptor::nextSession = 9;
    ASSERT_TRUE(m->create(request, reply));
    EXPECT_EQ(m->size(), 1u);
    EXPECT_EQ(m->remove(5), nullptr);
    FakeAdaptor* nine = m->remove(9);
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(m->insert(9, nine));

    // A newcomer whose id is taken is logged out, then closed.
    int closedBefore = FakeAdaptor::closed;
    int outBefore = FakeAdaptor::loggedOut;
    EXPECT_FALSE(m->allocImp(Json::Value(), reply));
    EXPECT_EQ(FakeAdaptor::loggedOut - outBefore, 1);
    EXPECT_EQ(FakeAdaptor::closed - closedBefore, 1);
    request.removeMember("session");
    EXPECT_FALSE(m->create(request, reply));
    EXPECT_EQ(m->size(), 1u);
    EXPECT_EQ(m->remove(9), nine);

    // A failed second step erases its entry and closes the adaptor.
    FakeAdaptor::nextSession = 12;
    ASSERT_TRUE(m->allocImp(Json::Value(), reply));
    FakeAdaptor::loginResult = false;
    request["session"] = 12;
    closedBefore = FakeAdaptor::closed;
    EXPECT_FALSE(m->create(request, reply));
    EXPECT_EQ(FakeAdaptor::closed - closedBefore, 1);
    EXPECT_EQ(m->size(), 0u);
    nine->Close();
}

}  // namespace
}  // namespace F6Adaptor
}  // namespace Zolva
