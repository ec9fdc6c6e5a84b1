// The RPC host end to end: a real server on a free loopback port over the
// local device of a temporary program directory, reached by an independent
// Python client that logs in with the two-step login.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/LocalFactories.h"
#include "app/local/LoginDigest.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "app/local/tests/TestSupport.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Thread.h"
#include "infra/utils/JsonRead.h"
#include "netframework/NetThread.h"
#include "rpcframework/server/RPCServer.h"
#include "rpcserver/helper/ServiceRegistry.h"
#include "rpcserver/host/RpcServerHost.h"
#include "rpcserver/manager/tests/ConfigFakes.h"
#include "tests/support/TestSupport.h"

namespace Zolva {
namespace RPCServer {
namespace {

const char* const kUser = "admin";
const char* const kPassword = "Pa55-w0rd";

// A minute for each wait: the server's threads end on their own schedule.
template <class Pred>
bool waitFor(Pred pred)
{
    return TestSupport::waitFor(pred, std::chrono::seconds(60));
}

class RpcHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        ASSERT_EQ(::chdir(m_dir.path().c_str()), 0);
        m_tables["DVRIP"] = parse(R"({"MCASTAddress":"239.255.42.42","MCASTEnable":false,"MCASTPort":36666,)"
                                  R"("MonMode":"TCP","MaxConnections":10,"SSLPort":37776,"StreamPolicy":"None",)"
                                  R"("TCPPort":37777,"UDPPort":37778,"RegisterServer":{"DeviceID":"006609",)"
                                  R"("Enable":true,"Servers":[{"Address":"10.1.2.3","Port":9500}]}})");
        m_tables["Service"]["SrvName"] = "Vistrel";
        m_tables["Service"]["Name"] = kUser;
        m_tables["Service"]["Password"] = Manager::scramblePassword(kPassword);
        LocalTest::writeFile(m_dir.file("config1"), Utils::jsonWriteCompact(m_tables));
        LocalTest::writeFile(m_dir.file("expected.json"), Utils::jsonWriteCompact(m_tables));

        Component::initComponentFramework();
        Local::initLocalManagerFactories();
        Local::initLocalClientFactory();
        ASSERT_TRUE(LocalTest::loadDeviceConfig(m_dir.path()));
        ASSERT_EQ(NetFramework::CNetThread::CreateThreadPool(2, false), 0);
    }

    void TearDown() override
    {
        CRpcServerHost::instance()->stop();
        EXPECT_TRUE(waitFor([] { return RPCFramework::CRPCServer::instance() == nullptr; }));
    }

    void startHost()
    {
        ASSERT_TRUE(CRpcServerHost::instance()->start("127.0.0.1", 0));
        m_port = CRpcServerHost::instance()->listenPort();
        ASSERT_GT(m_port, 0);
    }

    static Json::Value parse(const char* text)
    {
        Json::Value v;
        EXPECT_TRUE(Utils::jsonParse(text, v));
        return v;
    }

    // Runs one case of the Python client; its exit status, 0 when passed.
    int runClient(const std::string& name, const std::string& extra = std::string())
    {
        const std::string cmd = std::string("python3 ") + VL_SOURCE_DIR + "/rpcserver/host/tests/rpc_host_client.py" +
                                " --port " + std::to_string(m_port) + " --case " + name + " --user " + kUser +
                                " --password '" + kPassword + "' --expect " + m_dir.file("expected.json") +
                                " --secret '" + kPassword + "' --secret '" +
                                m_tables["Service"]["Password"].asString() + "' " + extra + " 2>&1";
        int rc = -1;
        std::printf("%s", TestSupport::runCommand(cmd, &rc).c_str());
        return rc;
    }

    LocalTest::TempDir m_dir;
    Json::Value m_tables;
    int m_port = 0;
};

TEST_F(RpcHostTest, GetConfigOverTcpAfterLogin)
{
    startHost();
    // Only the services this program has reach the registry.
    Json::Value names;
    CServiceRegistry::instance()->getAllServiceNames(names);
    EXPECT_EQ(Utils::jsonWriteCompact(names), "{\"manager\":[\"configManager\"]}\n");
    EXPECT_EQ(runClient("dvrip"), 0);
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

} // namespace
} // namespace RPCServer
} // namespace Zolva
