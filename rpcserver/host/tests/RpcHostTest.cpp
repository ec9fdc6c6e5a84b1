// The RPC host end to end: a real server on a free loopback port over the
// local device of a temporary program directory, reached by independent
// Python clients that log in with the two-step login.
#include <unistd.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <json/value.h>

#include "infra/utils/JsonRead.h"
#include "rpcframework/server/RPCServer.h"
#include "rpcframework/service/OptionalComponents.h"
#include "rpcserver/helper/RpcService.h"
#include "rpcserver/helper/GatedSubscribe.h"
#include "rpcserver/helper/ServiceRegistry.h"
#include "rpcserver/helper/tests/FakeThing.h"
#include "rpcserver/host/RpcServerHost.h"
#include "rpcserver/host/StartupServices.h"
#include "rpcserver/host/tests/RpcHostFixture.h"
#include "rpcserver/manager/tests/ConfigFakes.h"

namespace Zolva {
namespace RPCServer {
namespace vl_test_RpcHostTest {

const char* const kClient = "rpcserver/host/tests/rpc_host_client.py";

using Fakes::IFakeThing;

// "kitThing" of the group "media", over the test's fake: a secure method,
// a handler answering a real number, one answering nothing, and a
// subscription whose events are notified to the client.
class CKitThingService : public TRpcService<CKitThingService, IFakeThing, Binding::session> {
public:
    CKitThingService();

    void poke(Call& c)
    {
        const unsigned value = getParam<unsigned int>(c.request, ".params.value", 0u);
        c.response["params"]["value"] = value;
        c.result(c.object->poke(value));
    }
    void real(Call& c) { c.response["result"] = 1.5; }
    void nothing(Call&) {}
    void attach(Call& c)
    {
        IFakeThing* thing = c.object.get();
        const int32_t sid = m_events.attach(IFakeThing::AttachFn(&IFakeThing::attachProc, thing),
                                            IFakeThing::AttachFn(&IFakeThing::detachProc, thing), c.object);
        if (sid == -1)
            return;
        m_events.bindProc(sid, getParam<unsigned int>(c.request, ".params.proc", 0u),
                          getParam<int>(c.request, ".id", 0));
        c.response["params"]["SID"] = sid;
        c.result(true);
    }

    void onEvent(const Json::Value& event)
    {
        Json::Value targets;
        if (!m_events.getTargets(targets))
            return;
        for (Json::Value& target : targets) {
            target["method"] = "client.notifyThing";
            target["params"]["event"] = event;
            Notify(target, nullptr, 1);
        }
    }

private:
    TGatedSubscribe<IFakeThing::Proc, IFakeThing::AttachFn, Ptr> m_events{gate()};
};

const CKitThingService::Row kKitRows[] = {
    {"kitThing.secPoke", Select::own, &CKitThingService::poke, true},
    {"kitThing.real", Select::none, &CKitThingService::real},
    {"kitThing.nothing", Select::own, &CKitThingService::nothing},
    {"kitThing.attach", Select::own, &CKitThingService::attach},
};

CKitThingService::CKitThingService() : TRpcService(kKitRows)
{
    m_events.setNotifyProc(gated(&CKitThingService::onEvent));
}

class RpcHostTest : public RpcHostFixture {
protected:
    int runClient(const std::string& name, const std::string& extra = std::string())
    {
        return RpcHostFixture::runClient(kClient, name, extra);
    }
};

// Exactly the services of the start-up table that have a creator, and the
// groups' own, as the registry lists them.
Json::Value startupRegistry()
{
    std::map<std::string, std::set<std::string>> present;
    size_t count = 0;
    const ServiceEntry* rows = startupServices(count);
    for (size_t i = 0; i < count; ++i)
        if (rows[i].create != nullptr)
            present[rows[i].group].insert(rows[i].name);
    // The groups whose suppliers register their own services.
    present["Vehicle"] = {"GpsControl", "Gyro", "PositionManager", "VehicleKeyConfig"};
    present["SecurityApp"] = {"PasswdFind"};
    Json::Value expected(Json::objectValue);
    for (const auto& group : present)
        for (const std::string& name : group.second)
            expected[group.first].append(name);
    return expected;
}

// The web application the RPC server offers its port to while it is made,
// before it listens: notes what the service registry and the supplier
// table hold then.
class CRegistryAtServerStart : public DVRIPTest::TFake<WebApp::IWebApp> {
public:
    bool registerPortReuse(PortReuseHandler, PortReuseFilter) override
    {
        ++offers;
        CServiceRegistry::instance()->getAllServiceNames(names);
        Json::Value state;
        RPCFramework::CRPCServer::GetSupplierState(state);
        for (const Json::Value& supplier : state["Supplier"])
            suppliers.insert(supplier["Name"].asString());
        return true;
    }
    int offers = 0;
    Json::Value names;
    std::set<std::string> suppliers;
};

TEST_F(RpcHostTest, GetConfigOverTcpAfterLogin)
{
    startHost();
    const Json::Value expected = startupRegistry();
    Json::Value names;
    CServiceRegistry::instance()->getAllServiceNames(names);
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(names.isMember("media") && names.isMember("storage"));
    EXPECT_EQ(runClient("dvrip"), 0);
}

// A client accepted the moment the port opens finds every service: the
// suppliers are registered and the registry is full (a session's group
// service takes its group's services from it once) before the server
// listens.
TEST_F(RpcHostTest, EveryServiceIsRegisteredBeforeThePortOpens)
{
    CRegistryAtServerStart web;
    {
        DVRIPTest::TFakeFactory<WebApp::IWebApp> factory(&web);
        startHost();
    }
    EXPECT_EQ(web.offers, 1);
    EXPECT_EQ(web.names, startupRegistry());
    std::set<std::string> expected;
    size_t count = 0;
    const SupplierEntry* suppliers = startupSuppliers(count);
    for (size_t i = 0; i < count; ++i)
        expected.insert(suppliers[i].key);
    EXPECT_EQ(count, 11u);
    EXPECT_EQ(web.suppliers, expected);
    EXPECT_TRUE(DVRIPTest::holdersGone(web));
}

// A service added to a group after a session was made and missed it, before
// the session used the group: the session finds it on its next call.
TEST_F(RpcHostTest, AServiceAddedToItsGroupLaterIsFoundBySessionsMadeBefore)
{
    Fakes::CFakeThing thing;
    DVRIPTest::TFakeFactory<IFakeThing> factory(&thing);
    startHost();
    const std::string go = m_dir.file("go");
    std::atomic<int> status{-1};
    std::thread client([&] { status = runClient("late_kit", "--go " + go); });
    const bool missed = waitFor([&] { return access((go + ".ready").c_str(), F_OK) == 0; });
    CServiceRegistry::instance()->insert<CKitThingService>("media", "kitThing");
    LocalTest::writeFile(go, "go");
    client.join();
    EXPECT_TRUE(missed);
    EXPECT_EQ(status.load(), 0);
}

TEST_F(RpcHostTest, SessionsHoldTheirOwnGroupServicesUntilTheyEnd)
{
    startHost();
    const std::string go = m_dir.file("go");
    std::atomic<int> status{-1};
    std::thread client([&] { status = runClient("groups", "--go " + go); });
    const bool both = waitFor([] { return CServiceRegistry::instance()->liveGroupCount("manager") == 2; });
    LocalTest::writeFile(go, "go");
    client.join();
    EXPECT_TRUE(both);
    EXPECT_EQ(status.load(), 0);
    EXPECT_TRUE(waitFor([] { return CServiceRegistry::instance()->liveGroupCount("manager") == 0; }));
}

TEST_F(RpcHostTest, ChangeNotificationsFromAConfigurationManager)
{
    Manager::Fakes::CFakeConfigManagerFactory fake;
    fake.manager()->put("Service", m_tables["Service"]);
    startHost();
    EXPECT_EQ(runClient("subscribe"), 0);
    Manager::Fakes::CFakeConfigManager::Record r = fake.manager()->record();
    EXPECT_EQ(r.attachCalls, 2);  // "Encode" once for both procs, "Service" once
    // The session's end detaches every name still attached, once each.
    EXPECT_TRUE(waitFor([&] { return fake.manager()->record().attached == 0; }));
    EXPECT_EQ(fake.manager()->record().detachCalls, 2);
}

// One subscription's count and SID per name, a change found by its base
// name, a detach the manager refused kept and tried again.
TEST_F(RpcHostTest, ConfigurationSubscriptionsPerName)
{
    Manager::Fakes::CFakeConfigManagerFactory fake;
    fake.manager()->put("Service", m_tables["Service"]);
    startHost();
    EXPECT_EQ(runClient("subscribe_rules"), 0);
    EXPECT_EQ(fake.manager()->record().attachCalls, 2);  // "Encode", "Encode[1]"
    // "Encode" refused once, then given back; "Encode[1]" at the session's end.
    EXPECT_TRUE(waitFor([&] { return fake.manager()->record().attached == 0; }));
    EXPECT_EQ(fake.manager()->record().detachCalls, 3);
}

// A configuration manager that keeps the procedures the ended session's
// service asked it to give back, and reports changes through them later:
// they reach no service.
TEST_F(RpcHostTest, ChangesThroughAProcedureKeptAfterTheSessionReachNothing)
{
    Manager::Fakes::CFakeConfigManagerFactory fake;
    fake.manager()->put("Service", m_tables["Service"]);
    fake.manager()->refuseDetach(true);
    startHost();
    EXPECT_EQ(runClient("subscribe"), 0);
    EXPECT_TRUE(waitFor([] { return CServiceRegistry::instance()->liveGroupCount("manager") == 0; }));
    EXPECT_TRUE(waitFor([&] { return fake.manager()->record().detachCalls == 2; }));
    EXPECT_EQ(fake.manager()->record().attached, 2);
    fake.manager()->fire("Encode[0]", Json::Value(1));
    fake.manager()->fire("Service", Json::Value(2));
}

TEST_F(RpcHostTest, StopClosesTheListenerAndStartComesBack)
{
    startHost();
    EXPECT_TRUE(CRpcServerHost::instance()->start("127.0.0.1", 0));  // running: unchanged
    EXPECT_EQ(CRpcServerHost::instance()->listenPort(), m_port);
    EXPECT_TRUE(CRpcServerHost::instance()->stop());
    EXPECT_FALSE(CRpcServerHost::instance()->isRunning());
    EXPECT_TRUE(waitFor([] { return RPCFramework::CRPCServer::instance() == nullptr; }));
    EXPECT_NE(runClient("dvrip"), 0);  // nothing accepts any more
    startHost();
    EXPECT_EQ(runClient("dvrip"), 0);
    // A start right after a stop, before the reactor has ended the old
    // server, comes back as well.
    EXPECT_TRUE(CRpcServerHost::instance()->stop());
    startHost();
    EXPECT_EQ(runClient("dvrip"), 0);
}

TEST_F(RpcHostTest, EveryMethodAnswersMalformedRequests)
{
    startHost();
    EXPECT_EQ(runClient("sweep"), 0);
}

// The service kit over a real session: secure parameters, a reply's
// "result" of a wrong type, and a component that goes on firing while the
// session it notifies closes.
TEST_F(RpcHostTest, KitServiceOverASession)
{
    Fakes::CFakeThing thing;
    DVRIPTest::TFakeFactory<IFakeThing> factory(&thing);
    CServiceRegistry::instance()->insert<CKitThingService>("media", "kitThing");
    startHost();
    std::atomic<bool> stop{false};
    std::thread firing([&] {
        for (int n = 0; !stop; ++n) {
            thing.fire(Json::Value(n));
            std::this_thread::yield();
        }
    });
    EXPECT_EQ(runClient("kit"), 0);
    // The session's end detaches the subscription while events flow, and
    // the service lets its instance go before the fake does.
    EXPECT_TRUE(waitFor([&] { return thing.attached() == 0; }));
    EXPECT_TRUE(waitFor([] { return CServiceRegistry::instance()->liveGroupCount("media") == 0; }));
    stop = true;
    firing.join();
    EXPECT_EQ(thing.detachCalls.load(), 1);
    EXPECT_EQ(thing.lastPoke.load(), 7u);
}

} // namespace
} // namespace RPCServer
} // namespace Zolva
