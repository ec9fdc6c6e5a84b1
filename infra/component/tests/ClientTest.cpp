#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "infra/component/ClientInstanceList.h"
#include "infra/component/Component.h"
#include "infra/component/tests/ComponentFakes.h"
#include "infra/infra3/Time.h"
#include "tests/support/TestSupport.h"

namespace vl_test_ClientTest {
namespace {

using namespace Zolva::Component;
using namespace Zolva::Component::Testing;
using Zolva::Infra::getLastError;
using Zolva::Infra::setLastError;

std::atomic<uint64_t> g_now{1000000};
uint64_t fakeNow()
{
    return g_now.load();
}

ServerInfo fullInfo()
{
    ServerInfo i{};
    i.address = "10.1.2.3";
    i.port = 37777;
    i.userName = "";
    i.password = "pw";
    i.random = "r1";
    i.loginType = 1;
    i.loginFlag = 2;
    i.rpcPort = 5000;
    i.clientType = "Web";
    i.ipAddr = "10.9.9.9";
    i.authorityType = "at";
    i.authorityInfo = "ai";
    i.option1 = 3;
    i.passwordType = "Default";
    i.option2 = 4;
    i.option3 = 5;
    i.option4 = 6;
    i.deviceId = "dev";
    i.proxyToken = "tok";
    i.stochasticId = "77";
    return i;
}

// A client with a record, outside the list.
CFakeClient* makeClient(const char* cls, const ServerInfo& info, bool explicitly = false, int id = 5)
{
    CFakeClient* c = new CFakeClient(id, true, nullptr, nullptr);
    clientCreateInternal(c, ClassID(cls), info, explicitly);
    return c;
}

// The list's timer may run the same check at the same moment, so counts
// that it changes are awaited rather than read once.
using Zolva::TestSupport::waitFor;

class ClientClock : public ::testing::Test {
protected:
    void SetUp() override { Detail::setClientClock(&fakeNow); }
    void TearDown() override { Detail::setClientClock(nullptr); }
};

TEST(Client, SameAsComparesTheServerFieldsThatNameAServer)
{
    ServerInfo base = fullInfo();
    CFakeClient* c = makeClient("Remote.Sub", base);
    struct Case {
        const char* field;
        std::function<void(ServerInfo&)> change;
        bool same;
    };
    const Case cases[] = {
        {"nothing", [](ServerInfo&) {}, true},
        {"address", [](ServerInfo& i) { i.address = "10.1.2.4"; }, false},
        {"port", [](ServerInfo& i) { i.port = 1; }, false},
        {"userName", [](ServerInfo& i) { i.userName = "admin"; }, false},
        {"null userName is empty", [](ServerInfo& i) { i.userName = nullptr; }, true},
        {"password", [](ServerInfo& i) { i.password = "x"; }, false},
        {"random", [](ServerInfo& i) { i.random = "x"; }, false},
        {"loginType", [](ServerInfo& i) { i.loginType = 9; }, false},
        {"loginFlag", [](ServerInfo& i) { i.loginFlag = 9; }, false},
        {"option1", [](ServerInfo& i) { i.option1 = 9; }, false},
        {"clientType", [](ServerInfo& i) { i.clientType = "x"; }, false},
        {"ipAddr", [](ServerInfo& i) { i.ipAddr = "x"; }, false},
        {"deviceId", [](ServerInfo& i) { i.deviceId = "x"; }, false},
        {"proxyToken", [](ServerInfo& i) { i.proxyToken = "x"; }, false},
        {"option2", [](ServerInfo& i) { i.option2 = 9; }, false},
        {"option3", [](ServerInfo& i) { i.option3 = 9; }, false},
        {"passwordType", [](ServerInfo& i) { i.passwordType = "x"; }, false},
        {"authorityType", [](ServerInfo& i) { i.authorityType = "x"; }, false},
        {"authorityInfo", [](ServerInfo& i) { i.authorityInfo = "x"; }, true},
        {"option4", [](ServerInfo& i) { i.option4 = 9; }, true},
        {"stochasticId", [](ServerInfo& i) { i.stochasticId = "x"; }, true},
        {"rpcPort", [](ServerInfo& i) { i.rpcPort = 1; }, true},
        {"reserved", [](ServerInfo& i) { i.reserved[3] = 1; }, true},
    };
    for (const Case& k : cases) {
        ServerInfo other = base;
        k.change(other);
        EXPECT_EQ(clientIsSameAs(c, ClassID("Remote"), other), k.same) << k.field;
    }
    // The class test compares the client's class name with the type.
    EXPECT_TRUE(clientIsSameAs(c, ClassID("Remote.Other"), base));
    EXPECT_FALSE(clientIsSameAs(c, ClassID("Local"), base));
    EXPECT_TRUE(clientIsSameAs(c, ClassID("Remote.Sub.Longer"), base));
    EXPECT_FALSE(clientIsSameAs(c, ClassID("RemoteX"), base));
    EXPECT_TRUE(clientIsSameAs(c, ClassID("Remote"), 5));
    EXPECT_FALSE(clientIsSameAs(c, ClassID("Remote"), 6));
    CFakeClient* shortName = makeClient("Re", base);
    EXPECT_FALSE(clientIsSameAs(shortName, ClassID("Remote"), 5));
    c->destroy();
    shortName->destroy();
}

TEST(Client, RecordCopiesTheDescriptionAndKeepsTheFirstUserName)
{
    ServerInfo in = fullInfo();
    CFakeClient* c = makeClient("Local", in);
    ServerInfo out{};
    out.rpcPort = 1234;
    out.reserved[0] = 9;
    EXPECT_TRUE(c->getServerInfo(out));
    EXPECT_STREQ(out.address, "10.1.2.3");
    EXPECT_STREQ(out.userName, "");  // not taken from the description
    EXPECT_STREQ(out.stochasticId, "77");
    EXPECT_EQ(out.option4, 6);
    EXPECT_EQ(out.rpcPort, 1234);
    EXPECT_EQ(out.reserved[0], 9);

    EXPECT_TRUE(c->saveUserName("admin"));
    EXPECT_TRUE(c->saveUserName("other"));
    c->getServerInfo(out);
    EXPECT_STREQ(out.userName, "admin");
    c->destroy();
}

TEST(Client, UnimplementedOperationsSetTheirCode)
{
    CFakeClient* c = makeClient("Local", emptyServerInfo);
    Zolva::Infra::CTime now = Zolva::Infra::CTime::getCurrentTime();
    LoginChallenge challenge;
    const std::function<bool()> ops[] = {
        [&] { return c->getCurrentTime(now); }, [&] { return c->setCurrentTime(now, 1); },
        [&] { return c->loginAs(emptyServerInfo); }, [&] { return c->reservedOp1(1); },
        [&] { return c->reservedOp2(); },           [&] { return c->getLoginChallenge(challenge); },
    };
    for (const auto& op : ops) {
        setLastError(0);
        EXPECT_FALSE(op());
        EXPECT_EQ(getLastError(), 0x10030010u);
    }
    c->destroy();
}

TEST(Client, CurrentClientSlotIsPerThread)
{
    EXPECT_EQ(Detail::getCurrentClientId(), 0);
    EXPECT_FALSE(Detail::setCurrentClient(nullptr));
    CFakeClient* c = makeClient("Local", emptyServerInfo, false, 12);
    EXPECT_TRUE(Detail::setCurrentClient(c));
    EXPECT_EQ(Detail::getCurrentClientId(), 12);
    EXPECT_FALSE(Detail::setCurrentClient(nullptr));
    EXPECT_EQ(Detail::getCurrentClientId(), 12);
    int other = -1;
    std::thread([&] { other = Detail::getCurrentClientId(); }).join();
    EXPECT_EQ(other, 0);
    Detail::resetCurrentClient();
    EXPECT_EQ(Detail::getCurrentClientId(), 0);
    c->destroy();
}

TEST(Client, LoginStates)
{
    CFakeClient* c = makeClient("Local", emptyServerInfo);
    EXPECT_TRUE(clientIsCreated(c));
    c->loginResult = false;
    EXPECT_FALSE(clientLogin(c));
    EXPECT_TRUE(clientIsCreated(c));
    c->loginResult = true;
    EXPECT_TRUE(clientLogin(c));
    EXPECT_TRUE(clientIsLogined(c));
    EXPECT_FALSE(clientUpdateBroken(c));
    c->broken = true;
    EXPECT_TRUE(clientUpdateBroken(c));
    EXPECT_TRUE(clientIsBroken(c));
    EXPECT_EQ(clientGetAndMarkUsing(c), 0);
    EXPECT_EQ(clientGetAndMarkUsing(c), 1);
    c->destroy();
}

TEST(ClientList, ReleaseCountsDownAndEndsTheClientAtZero)
{
    CFakeClientFactory clients("Local");
    IClient* c = static_cast<IClient*>(Detail::takeCreatedObject(
        Detail::getClientFactoryWrap(&clients)->create(emptyServerInfo)));
    c->addRef();
    c->addRef();
    CClientInstanceList* list = CClientInstanceList::instance();
    EXPECT_EQ(list->releaseClientInstance(c), 2);
    EXPECT_EQ(list->clientCount(), 1);
    EXPECT_EQ(Detail::releaseUnknown(c), 1);  // a client goes through the list
    EXPECT_EQ(list->releaseClientInstance(c), 0);
    EXPECT_EQ(list->clientCount(), 0);
    EXPECT_EQ(clients.logouts.load(), 1);
    EXPECT_EQ(clients.destroyed.load(), 1);
}

TEST(ClientList, LocalWrapperMakesANewClientEveryTime)
{
    CFakeClientFactory clients("Local");
    TComPtr<IClient> a = getComponentInstance<IClient>(emptyServerInfo, localClassId, emptyServerInfo);
    TComPtr<IClient> b = getComponentInstance<IClient>(emptyServerInfo, localClassId, emptyServerInfo);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(getRefCount(a.get()), 1);
    EXPECT_EQ(CClientInstanceList::instance()->clientCount(), 2);

    TComPtr<IClient> byId = getComponentInstance<IClient>(2, localClassId, emptyServerInfo);
    EXPECT_EQ(byId.get(), b.get());
    EXPECT_EQ(getRefCount(b.get()), 2);
    setLastError(0);
    EXPECT_FALSE(getComponentInstance<IClient>(99, localClassId, emptyServerInfo));
    EXPECT_EQ(getLastError(), 0x1003000Eu);
}

TEST(ClientList, RemoteWrapperReusesAClientOfTheSameServerUnlessBroken)
{
    CFakeClientFactory clients("Remote");
    ServerInfo info = fullInfo();
    ClassID remote("Remote");
    TComPtr<IClient> a = getComponentInstance<IClient>(info, remote, emptyServerInfo);
    ServerInfo otherProof = info;
    otherProof.authorityInfo = "another";
    TComPtr<IClient> b = getComponentInstance<IClient>(otherProof, remote, emptyServerInfo);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(getRefCount(a.get()), 2);

    static_cast<CFakeClient*>(a.get())->broken = true;
    clientUpdateBroken(a.get());
    TComPtr<IClient> c = getComponentInstance<IClient>(info, remote, emptyServerInfo);
    EXPECT_NE(c.get(), a.get());
    EXPECT_EQ(CClientInstanceList::instance()->clientCount(), 2);
}

TEST_F(ClientClock, IdleCheckRemovesOnlyUnheldIdleLookupClients)
{
    CFakeClientFactory clients("Local", false);  // every login fails
    IClientFactoryWrap* wrap = Detail::getClientFactoryWrap(&clients);
    CClientInstanceList* list = CClientInstanceList::instance();
    // Two adjacent idle lookup clients at count 1 (the list's reference).
    ServerInfo s1{}, s2{}, s3{};
    s1.port = 1;
    s2.port = 2;
    s3.port = 3;
    IClient* idle1 = static_cast<IClient*>(wrap->createAndMake(s1));
    IClient* idle2 = static_cast<IClient*>(wrap->createAndMake(s2));
    Detail::releaseUnknown(idle1);
    Detail::releaseUnknown(idle2);
    // A held lookup client (count 2) and an explicit client.
    IClient* held = static_cast<IClient*>(wrap->createAndMake(s3));
    TComPtr<IClient> explicitClient = getComponentInstance<IClient>(s1, localClassId, emptyServerInfo);
    EXPECT_EQ(list->clientCount(), 4);

    g_now += 300000;  // not yet more than five minutes
    list->removeIdleClientInstance(0);
    EXPECT_EQ(list->clientCount(), 4);

    g_now += 1;
    list->removeIdleClientInstance(0);
    EXPECT_EQ(list->clientCount(), 2);
    EXPECT_TRUE(waitFor([&] { return clients.destroyed.load() == 2 && clients.logouts.load() == 2; }));

    Detail::releaseUnknown(held);
    list->removeIdleClientInstance(0);
    EXPECT_EQ(list->clientCount(), 1);
    EXPECT_TRUE(waitFor([&] { return clients.destroyed.load() == 3; }));
}

// A lookup client whose first login fails holds the password of the
// description; it must not stay listed when nobody else holds it.
TEST_F(ClientClock, LookupClientWhoseFirstLoginFailsIsDropped)
{
    CFakeClientFactory clients("Local", false);
    CFakeFactory factory("Local", FakeMode::shared);
    ServerInfo server = fullInfo();
    setLastError(0);
    EXPECT_FALSE(getComponentInstance<IFake>(localClassId, server));
    EXPECT_EQ(CClientInstanceList::instance()->clientCount(), 0);
    EXPECT_EQ(clients.destroyed.load(), 1);
    EXPECT_EQ(clients.logouts.load(), 1);

    // The next lookup makes a fresh client and logs in again.
    clients.loginResult = true;
    TComPtr<IFake> ok = getComponentInstance<IFake>(localClassId, server);
    ASSERT_TRUE(ok);
    EXPECT_EQ(CClientInstanceList::instance()->clientCount(), 1);
}

// A listed client that another lookup already holds survives a failed
// re-login of a second lookup, which then retries on the next call.
TEST_F(ClientClock, FoundClientRetriesItsLogin)
{
    CFakeClientFactory clients("Local", true);
    CFakeFactory factory("Local", FakeMode::shared);
    ServerInfo server = fullInfo();
    TComPtr<IFake> first = getComponentInstance<IFake>(localClassId, server);
    ASSERT_TRUE(first);
    CFakeClient* c = clients.last;
    c->broken = true;
    c->loginResult = false;
    EXPECT_FALSE(getComponentInstance<IFake>(localClassId, server));
    EXPECT_TRUE(clientIsBroken(c));
    EXPECT_EQ(getRefCount(c), 1);
    c->loginResult = true;
    c->broken = false;
    TComPtr<IFake> second = getComponentInstance<IFake>(localClassId, server);
    ASSERT_TRUE(second);
    EXPECT_EQ(second.getClient(), c);
    EXPECT_TRUE(clientIsLogined(c));
    EXPECT_EQ(c->logins.load(), 3);
}

void onStatus(void*, ClassID, TComPtr<IClient>, IClient::Status, int) {}
void onOtherStatus(void*, ClassID, TComPtr<IClient>, IClient::Status, int) {}

TEST(Client, StatusProceduresAreStoredOnce)
{
    CFakeClient* c = makeClient("Local", emptyServerInfo);
    EXPECT_TRUE(c->attachStatusProc(IClient::StatusProc(&onStatus)));
    EXPECT_FALSE(c->attachStatusProc(IClient::StatusProc(&onStatus)));
    EXPECT_TRUE(c->attachStatusProc(IClient::StatusProc(&onOtherStatus)));
    EXPECT_TRUE(c->detachStatusProc(IClient::StatusProc(&onStatus)));
    EXPECT_FALSE(c->detachStatusProc(IClient::StatusProc(&onStatus)));
    c->destroy();
}

TEST(ClientDeath, OperationsOnAClientWithoutRecordStop)
{
    CFakeClient* c = new CFakeClient(1, true, nullptr, nullptr);
    EXPECT_DEATH(clientLogin(c), "client->m_internal != NULL");
    EXPECT_DEATH(CClientInstanceList::instance()->releaseClientInstance(nullptr), "client != NULL");
    c->destroy();
}

} // namespace
} // namespace vl_test_ClientTest
