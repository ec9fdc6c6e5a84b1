// The client module against this program's own JSON-RPC server, over TCP
// and in process: the real global service logs the user in through the
// local device (digest check), and a small test service answers calls,
// subscriptions, silence and a secure (enciphered) method.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/local/LoginDigest.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "infra/infra3/Error.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "netframework/SockAddrIPv4.h"
#include "rpcframework/client/tests/ClientTestKit.h"
#include "rpcframework/common/RPCEncrypt.h"
#include "rpcframework/common/encrypt/Encrypt.h"
#include "rpcframework/common/tests/CipherTools.h"
#include "rpcframework/server/RPCServer.h"
#include "rpcframework/service/RPCServiceBase.h"
#include "rpcframework/service/ServiceSupplier.h"

namespace vl_test_ClientRealServerTest {
namespace {

using namespace ClientTestKit;
using Zolva::Memory::CPacket;
using Zolva::RPCFramework::CALL_NO_REPLY;
using Zolva::RPCFramework::CALL_REPLY;
using Zolva::RPCFramework::CRPCModule;
using Zolva::RPCFramework::CRPCServer;
using Zolva::RPCFramework::CRPCServiceBase;
using Zolva::RPCFramework::CServiceSupplier;
using Zolva::RPCServer::CRPCEncrypt;

class TestService : public CRPCServiceBase {
public:
    int Init(const Json::Value&) override
    {
        AddMethod("test.echo", &TestService::echo);
        AddMethod("test.silent", &TestService::silent);
        AddMethod("test.attach", &TestService::attach);
        AddMethod("test.fire", &TestService::fire);
        AddMethod("test.detach", &TestService::detach);
        AddMethod("test.secure", &TestService::secure);
        return 0;
    }

    int echo(const Json::Value& request, const CPacket& requestExt, Json::Value& response,
             CPacket& responseExt)
    {
        response["result"] = true;
        response["params"] = request["params"];
        responseExt = requestExt;
        return CALL_REPLY;
    }

    int silent(const Json::Value&, const CPacket&, Json::Value&, CPacket&) { return CALL_NO_REPLY; }

    int attach(const Json::Value&, const CPacket&, Json::Value& response, CPacket&)
    {
        response["result"] = true;
        response["params"]["SID"] = AllocSID();
        return CALL_REPLY;
    }

    // Sends one notification to the subscription named in "params".
    int fire(const Json::Value& request, const CPacket&, Json::Value& response, CPacket&)
    {
        Json::Value note(Json::objectValue);
        note["method"] = "client.notifyTest";
        note["params"]["SID"] = request["params"]["SID"];
        note["params"]["n"] = request["params"]["n"];
        Notify(note, nullptr, 1);
        response["result"] = true;
        return CALL_REPLY;
    }

    int detach(const Json::Value&, const CPacket&, Json::Value& response, CPacket&)
    {
        response["result"] = true;
        return CALL_REPLY;
    }

    int secure(const Json::Value& request, const CPacket& requestExt, Json::Value& response,
               CPacket& responseExt)
    {
        const CRPCEncrypt::SecureProc plain(&TestService::echo, this);
        if (!CRPCEncrypt::instance()->secureCall(plain, request, requestExt, response, responseExt))
            Zolva::Infra::setLastError(0x10070004);
        return CALL_REPLY;
    }
};

class TestSupplier : public CServiceSupplier {
public:
    int GetRouteMap(Json::Value& routeMap) override
    {
        routeMap["Service"] = "testGroup";
        routeMap["SubServices"].append("test");
        return 0;
    }
    CRPCServiceBase* CreateService() override { return new TestService; }
};

Json::Value request(const char* method, const Json::Value& params = Json::Value())
{
    Json::Value r(Json::objectValue);
    r["method"] = method;
    if (!params.isNull())
        r["params"] = params;
    return r;
}

// Each test runs in a process of its own: one server per process.
class RealServer : public Zolva::LocalTest::LocalDeviceFixture,
                   public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        LocalDeviceFixture::SetUp();
        loadConfig();
        Json::Value service(Json::objectValue);
        service["Name"] = "admin";
        service["Password"] = Zolva::Manager::scramblePassword("pa55word");
        ASSERT_TRUE(setTable("Service", service));
        startReactor();
        if (CRPCServer::instance() == nullptr) {
            Zolva::NetFramework::CSockAddrIPv4 address("127.0.0.1", 0);
            CRPCServer* server = CRPCServer::CreateSvr(address, 2, nullptr);
            ASSERT_NE(nullptr, server);
            server->RegisterSupplier("testGroup", new TestSupplier);
        }
        port = CRPCServer::instance()->GetListenPort();
        ASSERT_GT(port, 0);
    }

    bool inProcess() const { return GetParam(); }

    // A module with a session (in process or over TCP), not logged in.
    TestModule* open(const char* user, const char* password)
    {
        LoginInfo login(port, user, password);
        if (inProcess())
            login.info.option2 = 4;
        auto* module = new TestModule;
        EXPECT_EQ(0, module->InitNewSession(&login.info));
        return module;
    }

    TestModule* loggedIn()
    {
        TestModule* module = open("admin", "pa55word");
        Json::Value reply;
        EXPECT_EQ(2, module->BlockLogin(reply, 20));
        EXPECT_TRUE(CRPCModule::getResponseResult(reply)) << Zolva::Utils::jsonWriteCompact(reply);
        return module;
    }

    int port = 0;
};

TEST_P(RealServer, DigestLogin)
{
    TestModule* module = open("admin", "pa55word");
    Json::Value reply;
    EXPECT_EQ(2, module->BlockLogin(reply, 20));
    EXPECT_TRUE(CRPCModule::getResponseResult(reply));
    EXPECT_EQ(60, reply["params"]["keepAliveInterval"].asInt());

    auto recorder = module->recorder;
    ASSERT_GT(module->Call(request("global.getCurrentTime"), TestModule::replyProc(), 20), 0);
    ASSERT_TRUE(recorder->waitEvents(1));
    const Event e = recorder->snapshot()[0];
    EXPECT_TRUE(e.message["result"].asBool());
    EXPECT_EQ(19u, e.message["params"]["time"].asString().size());
    EXPECT_TRUE(closeModule(module));
}

// The directory login types name "global.login" with a "loginType"; the
// local device checks the same digest.
TEST_P(RealServer, DirectoryLoginTypes)
{
    for (uint8_t type : {3, 4, 5}) {
        SCOPED_TRACE(static_cast<int>(type));
        LoginInfo login(port, "admin", "pa55word");
        login.info.loginType = type;
        if (inProcess())
            login.info.option2 = 4;
        auto* module = new TestModule;
        ASSERT_EQ(0, module->InitNewSession(&login.info));
        Json::Value reply;
        EXPECT_EQ(2, module->BlockLogin(reply, 20));
        EXPECT_TRUE(CRPCModule::getResponseResult(reply));
        EXPECT_GT(module->BlockLogout(reply, 10), 0);
        EXPECT_TRUE(closeModule(module));
    }
}

TEST_P(RealServer, WrongPasswordIsRefused)
{
    TestModule* module = open("admin", "not it");
    Json::Value reply;
    EXPECT_EQ(2, module->BlockLogin(reply, 20));
    EXPECT_FALSE(CRPCModule::getResponseResult(reply));
    // The refused session takes no calls.
    EXPECT_EQ(-1, module->Call(request("test.echo"), TestModule::replyProc(), 20));
    EXPECT_TRUE(closeModule(module));
}

TEST_P(RealServer, CallsSubscriptionsAndSilence)
{
    TestModule* module = loggedIn();
    auto recorder = module->recorder;

    std::string bytes(70000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i % 251);
    CPacket binary(bytes.size());
    binary.resize(0);
    binary.putBuffer(bytes.data(), bytes.size());
    Json::Value params;
    params["text"] = "caf\xc3\xa9";
    const int echo = module->Call(request("test.echo", params), TestModule::replyProc(), 20, &binary);
    ASSERT_GT(echo, 0);
    ASSERT_TRUE(recorder->waitEvents(1));
    Event e = recorder->snapshot()[0];
    EXPECT_EQ("caf\xc3\xa9", e.message["params"]["text"].asString());
    EXPECT_EQ(static_cast<uint32_t>(echo), e.tag);
    EXPECT_TRUE(bytes == e.binary) << "binary part of " << e.binary.size() << " bytes differs";

    ASSERT_GT(module->Attach(request("test.attach"), TestModule::replyProc(), TestModule::notifyProc(), 20), 0);
    ASSERT_TRUE(recorder->waitEvents(2));
    const int sid = recorder->snapshot()[1].message["params"]["SID"].asInt();
    EXPECT_GT(sid, 0);
    EXPECT_EQ(1, module->subscriptionCount());

    Json::Value fire;
    fire["SID"] = sid;
    fire["n"] = 7;
    ASSERT_GT(module->Call(request("test.fire", fire), TestModule::replyProc(), 20), 0);
    ASSERT_TRUE(recorder->waitEvents(4));
    bool notified = false;
    for (const Event& ev : recorder->snapshot()) {
        if (ev.notification) {
            notified = true;
            EXPECT_EQ(static_cast<uint32_t>(sid), ev.tag);
            EXPECT_EQ(7, ev.message["params"]["n"].asInt());
            EXPECT_EQ("client.notifyTest", ev.message["method"].asString());
        }
    }
    EXPECT_TRUE(notified);

    Json::Value detach;
    detach["SID"] = sid;
    ASSERT_GT(module->Detach(request("test.detach", detach), TestModule::replyProc(), 20), 0);
    ASSERT_TRUE(recorder->waitEvents(5));
    EXPECT_EQ(0, module->subscriptionCount());

    // A method that never answers: the call times out after its ticks.
    const int silent = module->Call(request("test.silent"), TestModule::replyProc(), 2);
    ASSERT_GT(silent, 0);
    ASSERT_TRUE(recorder->waitEvents(6));
    e = recorder->snapshot()[5];
    EXPECT_TRUE(e.message.isNull());
    EXPECT_EQ(static_cast<uint32_t>(silent), e.tag);
    EXPECT_EQ(0x10070005u, e.lastError);

    Json::Value reply;
    EXPECT_GT(module->BlockLogout(reply, 10), 0);
    EXPECT_TRUE(reply["result"].asBool());
    EXPECT_TRUE(closeModule(module));
}

// An enciphered call end to end: the salt and content are made by openssl,
// the server's secure method deciphers them, runs its plain handler and
// enciphers the reply, which openssl deciphers again.
TEST_P(RealServer, SecureCall)
{
    CRPCEncrypt::setKeyFiles(CipherTools::certFile(), CipherTools::keyFile());
    ASSERT_EQ(0, Zolva::Encrypt::CEncrypt().SetKeys(CipherTools::certFile().c_str(),
                                                     CipherTools::keyFile().c_str()));
    TestModule* module = loggedIn();
    auto recorder = module->recorder;

    std::vector<unsigned char> key(32);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(3 * i + 1);
    Json::Value params;
    params["salt"] = CipherTools::saltFor(key, "oaep");
    params["cipher"] = "ROAE-256";
    params["content"] = CipherTools::contentFor(key, "{\"cert\":\"abc\",\"key\":\"def\"}");
    ASSERT_GT(module->Call(request("test.secure", params), TestModule::replyProc(), 20), 0);
    ASSERT_TRUE(recorder->waitEvents(1));
    Event e = recorder->snapshot()[0];
    EXPECT_TRUE(e.message["result"].asBool());
    const std::string text = CipherTools::decryptContent(key, e.message["params"]["content"].asString());
    Json::Value plain;
    ASSERT_TRUE(Zolva::Utils::jsonParse(text.c_str(), text.c_str() + std::strlen(text.c_str()), plain));
    EXPECT_EQ("abc", plain["cert"].asString());

    // Plain parameters to a secure method: an answer, never silence.
    Json::Value clear;
    clear["cert"] = "abc";
    ASSERT_GT(module->Call(request("test.secure", clear), TestModule::replyProc(), 20), 0);
    ASSERT_TRUE(recorder->waitEvents(2));
    e = recorder->snapshot()[1];
    EXPECT_FALSE(e.message["result"].asBool());
    EXPECT_EQ(0x10070004, e.message["error"]["code"].asInt());
    EXPECT_FALSE(e.message.isMember("params") && e.message["params"].isMember("cert"));
    EXPECT_TRUE(closeModule(module));
}

INSTANTIATE_TEST_SUITE_P(Link, RealServer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "InProcess" : "Tcp";
                         });

} // namespace
} // namespace vl_test_ClientRealServerTest
