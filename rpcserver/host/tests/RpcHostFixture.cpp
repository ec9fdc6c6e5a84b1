#include "rpcserver/host/tests/RpcHostFixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "app/local/LocalFactories.h"
#include "app/local/LoginDigest.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "infra/component/ComponentModule.h"
#include "infra/utils/JsonRead.h"
#include "netframework/NetThread.h"
#include "rpcframework/common/RPCEncrypt.h"
#include "rpcframework/server/RPCServer.h"
#include "rpcframework/server/SessionManager.h"
#include "rpcserver/host/RpcServerHost.h"

namespace Zolva {
namespace RPCServer {

const char* const RpcHostFixture::kUser = "admin";
const char* const RpcHostFixture::kPassword = "Pa55-w0rd";

namespace {

// Kept for the whole test program; removed through quick_exit.
const TestSupport::CTempDir& keyDir()
{
    static const TestSupport::CTempDir* dir = [] {
        auto* made = new TestSupport::CTempDir("vl_rpckey_");
        std::at_quick_exit([] { delete dir; });
        return made;
    }();
    return *dir;
}

bool makeKeys()
{
    static const bool made = [] {
        int rc = -1;
        TestSupport::runCommand("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=vellicor-test -days 2 -keyout '" +
                                    keyDir().file("key.pem") + "' -out '" + keyDir().file("cert.pem") +
                                    "' >/dev/null 2>&1",
                                &rc);
        return rc == 0;
    }();
    return made;
}

} // namespace

const std::string& RpcHostFixture::certificate()
{
    static const std::string path = makeKeys() ? keyDir().file("cert.pem") : std::string();
    return path;
}

const std::string& RpcHostFixture::privateKey()
{
    static const std::string path = makeKeys() ? keyDir().file("key.pem") : std::string();
    return path;
}

void RpcHostFixture::SetUp()
{
    ASSERT_FALSE(m_dir.path().empty());
    ASSERT_EQ(::chdir(m_dir.path().c_str()), 0);
    Json::Value& dvrip = m_tables["DVRIP"];
    ASSERT_TRUE(Utils::jsonParse(R"({"MCASTAddress":"239.255.42.42","MCASTEnable":false,"MCASTPort":36666,)"
                                 R"("MonMode":"TCP","MaxConnections":10,"SSLPort":37776,"StreamPolicy":"None",)"
                                 R"("TCPPort":37777,"UDPPort":37778,"RegisterServer":{"DeviceID":"006609",)"
                                 R"("Enable":true,"Servers":[{"Address":"10.1.2.3","Port":9500}]}})",
                                 dvrip));
    m_tables["Service"]["SrvName"] = "Vistrel";
    m_tables["Service"]["Name"] = kUser;
    m_tables["Service"]["Password"] = Manager::scramblePassword(kPassword);
    LocalTest::writeFile(m_dir.file("config1"), Utils::jsonWriteCompact(m_tables));
    LocalTest::writeFile(m_dir.file("expected.json"), Utils::jsonWriteCompact(m_tables));
    LocalTest::writeFile(m_dir.file("ProductDefinition.ini"),
                         "[InputChannel]\r\nMaxLocalChannel=4\r\nMaxNetChannel=4\r\n");

    ASSERT_FALSE(certificate().empty()) << "openssl could not make the test key";
    CRPCEncrypt::setKeyFiles(certificate(), privateKey());

    Component::initComponentFramework();
    Local::initLocalManagerFactories();
    Local::initStorageFactories();
    Local::initLocalClientFactory();
    Local::initLocalMediaFactories();
    ASSERT_TRUE(LocalTest::loadDeviceConfig(m_dir.path()));
    ASSERT_EQ(NetFramework::CNetThread::CreateThreadPool(2, false), 0);
}

void RpcHostFixture::TearDown()
{
    CRpcServerHost::instance()->stop();
    EXPECT_TRUE(waitFor([] { return RPCFramework::CRPCServer::instance() == nullptr; }));
}

void RpcHostFixture::startHost()
{
    ASSERT_TRUE(CRpcServerHost::instance()->start("127.0.0.1", 0));
    m_port = CRpcServerHost::instance()->listenPort();
    ASSERT_GT(m_port, 0);
}

int RpcHostFixture::runClient(const std::string& script, const std::string& name, const std::string& extra)
{
    const std::string cmd = "python3 " + LocalTest::shellQuote(std::string(VL_SOURCE_DIR) + "/" + script) +
                            " --port " + std::to_string(m_port) + " --case " + name + " --user " + kUser +
                            " --password " + LocalTest::shellQuote(kPassword) + " --cert " +
                            LocalTest::shellQuote(certificate()) + " --expect " +
                            LocalTest::shellQuote(m_dir.file("expected.json")) + " --secret " +
                            LocalTest::shellQuote(kPassword) + " --secret " +
                            LocalTest::shellQuote(m_tables["Service"]["Password"].asString()) + " " + extra + " 2>&1";
    int rc = -1;
    std::printf("%s", TestSupport::runCommand(cmd, &rc).c_str());
    // The client's sessions close on the server's threads after it has
    // gone; their services release the test's components there. Waiting
    // for them keeps a component that the test body owns alive until no
    // service holds it.
    EXPECT_TRUE(waitFor([] { return RPCFramework::CSessionManager::instance()->sessionCount() == 0; }))
        << "a session of " << name << " stayed open";
    return rc;
}

} // namespace RPCServer
} // namespace Zolva
