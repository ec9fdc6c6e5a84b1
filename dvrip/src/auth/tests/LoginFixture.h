// The real DVRIP service with the real login and control handlers, and the
// program's own JSON-RPC server in the same process, for the login tests;
// an independent Python client (login_wire.py) talks to the DVRIP port.
#pragma once

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/LoginDigest.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "dvrip/src/CommandHandlers.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/f6/F6AdaptorManager.h"
#include "dvrip/src/f6/F6AdaptorServer.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/auth/CmdsUserLogin.h"
#include "dvrip/src/compact/CompactFactories.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/ServiceFixture.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"
#include "netframework/NetThread.h"
#include "netframework/SockAddrIPv4.h"
#include "rpcframework/server/RPCServer.h"
#include "rpcframework/server/SessionManager.h"
#include "tests/support/TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace LoginTest {

typedef F6Adaptor::TF6AdptorManager<F6Adaptor::CF6Server> Adaptors;

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "pa55word";

inline std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

using Zolva::TestSupport::waitFor;

struct Options {
    int maxConnections = 10;
    bool tls = false;
    bool rpcServer = true;
    std::string key;  // empty: the service's default key
    std::string password = kPassword;  // the account's
    // More tables of "config1" (members of this object), beside those the
    // fixture writes.
    Json::Value tables{Json::objectValue};
};

class LoginFixture : public ::testing::Test {
protected:
    void start(const Options& options = Options())
    {
        CoreTest::raiseDescriptorLimit();
        CoreTest::initLocalDevice(m_dir, 4);
        if (options.tls) {
            ASSERT_TRUE(TestSupport::makeTestCertificate(m_dir.path, "rsa:2048"));
        }
        Json::Value tables = options.tables.isObject() ? options.tables : Json::Value(Json::objectValue);
        Json::Value& dvrip = tables["DVRIP"];
        dvrip["TCPPort"] = 0;
        dvrip["UDPPort"] = 0;
        dvrip["MaxConnections"] = options.maxConnections;
        dvrip["TLSCertPath"] = m_dir.path;
        tables["Service"]["Name"] = kUser;
        tables["Service"]["Password"] = Manager::scramblePassword(options.password);
        m_password = options.password;
        m_dir.write("config1", Utils::jsonWriteStyled(tables));
        ASSERT_TRUE(LocalTest::loadDeviceConfig(m_dir.path));

        signal(SIGPIPE, SIG_IGN);
        NetFramework::CNetThread::CreateThreadPool(2, false);
        if (options.rpcServer) {
            NetFramework::CSockAddrIPv4 address("127.0.0.1", 0);
            ASSERT_NE(RPCFramework::CRPCServer::CreateSvr(address, 2, nullptr), nullptr);
        }
        initCompactFactories();
        initCommandHandlers();
        CNetWorkService::setConnStateTimerPeriod(0);
        m_service = CNetWorkService::instance();
        NetConfig net;
        m_key = options.key.empty() ? std::string(CNetWorkService::defaultLoginKey) : options.key;
        if (!options.key.empty()) {
            std::memcpy(net.key, options.key.data(), options.key.size());
            net.keyLen = static_cast<uint8_t>(options.key.size());
        }
        ASSERT_TRUE(m_service->setNetConfig(net));
        ASSERT_TRUE(m_service->start());
        ASSERT_TRUE(waitFor([&] { return m_service->listenPort() != 0; }));
        m_port = m_service->listenPort();
        m_channels = CDVRIPMagicBox::instance()->getChannelCount();
    }

    void TearDown() override
    {
        if (m_service)
            m_service->stop();
    }

    // Runs a scenario; its output (the "SEQ <n>" line) or a failure.
    std::string run(const std::string& scenario, const char* user = kUser, const char* password = nullptr)
    {
        if (password == nullptr)
            password = m_password.c_str();
        size_t before = connections();
        std::string cmd = "python3 '" VL_SOURCE_DIR "/dvrip/src/auth/tests/login_wire.py' " + std::to_string(m_port) +
                          " " + std::to_string(m_channels) + " '" + user + "' '" + password + "' " + hexOf(m_key) +
                          " " + scenario;
        int rc = 0;
        std::string out = CoreTest::shell(cmd, &rc);
        EXPECT_EQ(rc, 0) << cmd << "\n" << out;
        waitConnectionsGone(before);
        return out;
    }

    // Runs a scenario that prints "SEQ <n>" and then keeps its connection
    // until `check` has run.
    template <class Check>
    void runHolding(const std::string& scenario, Check check)
    {
        size_t before = connections();
        std::string release = m_dir.path + "/release";
        std::string cmd = "python3 '" VL_SOURCE_DIR "/dvrip/src/auth/tests/login_wire.py' " + std::to_string(m_port) +
                          " " + std::to_string(m_channels) + " '" + kUser + "' '" + m_password + "' " + hexOf(m_key) +
                          " " + scenario + " '" + release + "' 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char line[512];
        uint32_t seq = 0;
        while (seq == 0 && std::fgets(line, sizeof line, p) != nullptr) {
            out += line;
            seq = seqOf(line);
        }
        if (seq != 0)
            check(seq);
        m_dir.write("release", "");
        while (std::fgets(line, sizeof line, p) != nullptr)
            out += line;
        int rc = ::pclose(p);
        EXPECT_NE(seq, 0u) << out;
        EXPECT_EQ(rc, 0) << cmd << "\n" << out;
        waitConnectionsGone(before);
    }

    size_t connections() { return m_service != nullptr ? m_service->registeredCount() : 0; }

    // A client's connections are torn down on the service's threads after
    // the client has exited; their handlers may still call the fakes a test
    // keeps on its stack. Waiting here keeps those calls inside the test.
    void waitConnectionsGone(size_t before)
    {
        if (m_service != nullptr)
            waitFor([&] { return m_service->registeredCount() <= before; }, std::chrono::seconds(10));
    }

    static uint32_t seqOf(const std::string& out)
    {
        size_t at = out.rfind("SEQ ");
        return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(out.substr(at + 4)));
    }

    static int rpcSessions() { return RPCFramework::CSessionManager::instance()->sessionCount(); }

    CoreTest::TempWorkDir m_dir;
    CNetWorkService* m_service = nullptr;
    uint16_t m_port = 0;
    int m_channels = 0;
    std::string m_key;
    std::string m_password = kPassword;
};

}  // namespace LoginTest
}  // namespace DVRIP
}  // namespace Zolva
