// The client module and proxy against a scripted server that checks the
// login proofs itself (Python hashlib/base64) and plays the protocol's
// awkward cases: silence, dropped links, unanswered keep-alives.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "infra/infra3/Error.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/client/tests/ClientTestKit.h"

namespace vl_test_ClientFakeServerTest {
namespace {

using namespace ClientTestKit;
using Zolva::RPCFramework::CRPCModule;

Json::Value request(const char* method, const Json::Value& params = Json::Value())
{
    Json::Value r(Json::objectValue);
    r["method"] = method;
    if (!params.isNull())
        r["params"] = params;
    return r;
}

int countMethod(const std::vector<Json::Value>& messages, const std::string& method)
{
    int n = 0;
    for (const Json::Value& m : messages)
        n += Zolva::Utils::jsonGetString(m, "method") == method;
    return n;
}

// The tags of the notifications among `events`. A reply and the
// notification behind it reach the module as two reactor messages, which
// pool threads may hand over in either order.
std::multiset<uint32_t> notificationTags(const std::vector<Event>& events)
{
    std::multiset<uint32_t> tags;
    for (const Event& e : events)
        if (e.notification)
            tags.insert(e.tag);
    return tags;
}

class FakeServerClient : public ::testing::Test {
protected:
    void SetUp() override { startReactor(); }

    // A module with a session on `server`, logged in unless told not to.
    TestModule* connect(FakeServer& server, const char* user, const char* password,
                        bool login = true)
    {
        LoginInfo login_info(server.port(), user, password);
        auto* module = new TestModule;
        EXPECT_EQ(0, module->InitNewSession(&login_info.info));
        if (login) {
            Json::Value reply;
            EXPECT_GT(module->BlockLogin(reply, 20), 0);
            EXPECT_TRUE(CRPCModule::getResponseResult(reply)) << Zolva::Utils::jsonWriteCompact(reply);
        }
        return module;
    }
};

// Each challenge form is answered with the proof the server asked for; the
// first request never carries the password.
TEST_F(FakeServerClient, LoginSchemes)
{
    // The Basic credential is longer than 127 characters of Base64.
    const std::string longUser(70, 'u');
    const std::string longPassword(60, 'p');
    struct Case {
        const char* scheme;
        std::string user;
        std::string password;
        int firstId;
    };
    const Case cases[] = {
        {"digest", "admin", "secret", 2},
        {"basic", longUser, longPassword, 2},
        {"olddigest", "admin", "plain pw", 2},
        {"onestep", "admin", "whatever", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        FakeServer server(c.scheme, c.user, c.password, 60);
        LoginInfo info(server.port(), c.user.c_str(), c.password.c_str());
        auto* module = new TestModule;
        ASSERT_EQ(0, module->InitNewSession(&info.info));
        Json::Value reply;
        EXPECT_EQ(c.firstId, module->BlockLogin(reply, 20));
        EXPECT_TRUE(CRPCModule::getResponseResult(reply));
        EXPECT_EQ(60, reply["params"]["keepAliveInterval"].asInt());

        const auto messages = server.received();
        ASSERT_FALSE(messages.empty());
        const Json::Value& first = messages[0];
        EXPECT_EQ("global.login", first["method"].asString());
        EXPECT_EQ("*******", first["params"]["password"].asString());
        EXPECT_EQ("Zolva3.0", first["params"]["clientType"].asString());
        EXPECT_EQ(c.user, first["params"]["userName"].asString());
        EXPECT_EQ(1, first["id"].asInt());
        // The connection's own address replaces the unspecified one.
        EXPECT_EQ("127.0.0.1", first["params"]["ipAddr"].asString());
        if (c.firstId == 2) {
            ASSERT_EQ(2u, messages.size());
            EXPECT_EQ(2, messages[1]["id"].asInt());
            EXPECT_EQ(4242, messages[1]["session"].asInt());
        }
        EXPECT_TRUE(closeModule(module));
    }
}

TEST_F(FakeServerClient, RefusedLogins)
{
    {
        // A wrong password: the second reply is the answer.
        FakeServer server("digest", "admin", "secret", 60);
        LoginInfo info(server.port(), "admin", "wrong");
        auto* module = new TestModule;
        ASSERT_EQ(0, module->InitNewSession(&info.info));
        Json::Value reply;
        EXPECT_EQ(2, module->BlockLogin(reply, 20));
        int code = 0;
        EXPECT_FALSE(CRPCModule::getResponseResult(reply, &code));
        EXPECT_EQ(0x10030002, code);
        EXPECT_EQ(0x10030002u, Zolva::Infra::getLastError());
        EXPECT_TRUE(closeModule(module));
    }
    {
        // An error that is no challenge ends the login after one step.
        FakeServer server("refuse", "admin", "secret", 60);
        LoginInfo info(server.port(), "admin", "secret");
        auto* module = new TestModule;
        ASSERT_EQ(0, module->InitNewSession(&info.info));
        Json::Value reply;
        EXPECT_EQ(1, module->BlockLogin(reply, 20));
        EXPECT_FALSE(CRPCModule::getResponseResult(reply));
        EXPECT_EQ(0x10070001u, Zolva::Infra::getLastError());
        EXPECT_EQ(1u, server.received().size());
        EXPECT_TRUE(closeModule(module));
    }
    {
        // A challenge without a user name to prove cannot be answered.
        FakeServer server("digest", "admin", "secret", 60);
        LoginInfo info(server.port(), nullptr, "secret");
        auto* module = new TestModule;
        ASSERT_EQ(0, module->InitNewSession(&info.info));
        Json::Value reply;
        EXPECT_EQ(1, module->BlockLogin(reply, 20));
        EXPECT_FALSE(CRPCModule::getResponseResult(reply));
        const auto messages = server.received();
        ASSERT_EQ(1u, messages.size());
        EXPECT_FALSE(messages[0]["params"].isMember("userName"));
        EXPECT_TRUE(closeModule(module));
    }
}

TEST_F(FakeServerClient, BlockingLoginTimesOut)
{
    FakeServer server("mute", "admin", "secret", 60);
    LoginInfo info(server.port(), "admin", "secret");
    auto* module = new TestModule;
    ASSERT_EQ(0, module->InitNewSession(&info.info));
    Json::Value reply = "stale";
    EXPECT_EQ(0, module->BlockLogin(reply, 2));
    EXPECT_TRUE(reply.isNull());
    EXPECT_EQ(0x10070005u, Zolva::Infra::getLastError());
    EXPECT_EQ(0, module->pendingCount());
    EXPECT_TRUE(closeModule(module));
}

TEST_F(FakeServerClient, NoServerFailsTheFirstStep)
{
    // A port nobody listens on: take a free one and let it go.
    int port = 0;
    {
        FakeServer probe("onestep", "a", "b", 60);
        port = probe.port();
    }
    LoginInfo info(port, "admin", "secret");
    auto* module = new TestModule;
    ASSERT_EQ(0, module->InitNewSession(&info.info));
    Json::Value reply;
    EXPECT_EQ(0, module->BlockLogin(reply, 40));
    EXPECT_EQ(0x10070007u, Zolva::Infra::getLastError());
    EXPECT_TRUE(closeModule(module));
}

TEST_F(FakeServerClient, CallsGetTheirReplyOrTheirTimeOut)
{
    FakeServer server("digest", "admin", "secret", 60);
    TestModule* module = connect(server, "admin", "secret");
    auto recorder = module->recorder;

    Json::Value params;
    params["text"] = "hello";
    std::string bytes(5000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    Zolva::Memory::CPacket binary(bytes.size());
    binary.resize(0);
    binary.putBuffer(bytes.data(), bytes.size());
    const int echo = module->Call(request("test.echo", params), TestModule::replyProc(), 20, &binary);
    ASSERT_GT(echo, 2);
    ASSERT_TRUE(recorder->waitEvents(1));
    Event e = recorder->snapshot()[0];
    EXPECT_EQ(static_cast<uint32_t>(echo), e.tag);
    EXPECT_EQ("hello", e.message["params"]["text"].asString());
    EXPECT_EQ(echo, e.message["id"].asInt());
    EXPECT_TRUE(bytes == e.binary) << "binary part of " << e.binary.size() << " bytes differs";

    // A request nobody answers comes back empty after its ticks.
    const auto start = std::chrono::steady_clock::now();
    const int silent = module->Call(request("test.silent"), TestModule::replyProc(), 2);
    ASSERT_GT(silent, echo);
    ASSERT_TRUE(recorder->waitEvents(2));
    e = recorder->snapshot()[1];
    EXPECT_TRUE(e.message.isNull());
    EXPECT_EQ(static_cast<uint32_t>(silent), e.tag);
    EXPECT_EQ(0x10070005u, e.lastError);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_EQ(0, module->pendingCount());

    // Close fails what is still pending, once each.
    module->Call(request("test.silent"), TestModule::replyProc(), 1000);
    module->Call(request("test.silent"), TestModule::replyProc(), 1000);
    EXPECT_TRUE(closeModule(module));
    const auto events = recorder->snapshot();
    ASSERT_EQ(4u, events.size());
    EXPECT_TRUE(events[2].message.isNull());
    EXPECT_TRUE(events[3].message.isNull());
}

TEST_F(FakeServerClient, SubscriptionsRouteNotifications)
{
    FakeServer server("onestep", "admin", "secret", 60);
    TestModule* module = connect(server, "admin", "secret");
    auto recorder = module->recorder;

    // Without "proc": the server's SID names the subscription.
    Json::Value params;
    params["sid"] = 5;
    ASSERT_GT(module->Attach(request("test.attach", params), TestModule::replyProc(),
                             TestModule::notifyProc(), 20),
              0);
    ASSERT_TRUE(recorder->waitEvents(2));
    EXPECT_EQ(std::multiset<uint32_t>{5}, notificationTags(recorder->snapshot()));
    EXPECT_EQ(1, module->subscriptionCount());

    // With "proc" 7: a notification naming only its callback reaches it.
    Json::Value withProc;
    withProc["sid"] = 9;
    withProc["proc"] = 7;
    withProc["nosid"] = true;
    ASSERT_GT(module->Attach(request("test.attach", withProc), TestModule::replyProc(),
                             TestModule::notifyProc(), 20),
              0);
    ASSERT_TRUE(recorder->waitEvents(4));
    EXPECT_EQ((std::multiset<uint32_t>{5, 7}), notificationTags(recorder->snapshot()));
    EXPECT_EQ(2, module->subscriptionCount());

    // Notifications that name nothing, or a SID of 0, or no subscription,
    // reach nobody.
    Json::Value note;
    note["note"]["method"] = "client.notify";
    note["note"]["params"]["n"] = 2;
    ASSERT_GT(module->Call(request("test.notify", note), TestModule::replyProc(), 20), 0);
    note["note"]["params"]["SID"] = 0;
    ASSERT_GT(module->Call(request("test.notify", note), TestModule::replyProc(), 20), 0);
    note["note"]["params"]["SID"] = 77;
    ASSERT_GT(module->Call(request("test.notify", note), TestModule::replyProc(), 20), 0);
    ASSERT_TRUE(recorder->waitEvents(7));
    for (const Event& e : recorder->snapshot())
        EXPECT_TRUE(!e.notification || e.message["params"]["n"].asInt() == 1);

    // Detach by SID removes the first subscription.
    Json::Value detach;
    detach["SID"] = 5;
    ASSERT_GT(module->Detach(request("test.detach", detach), TestModule::replyProc(), 20), 0);
    ASSERT_TRUE(recorder->waitEvents(8));
    EXPECT_EQ(1, module->subscriptionCount());

    // "proc" 0 and a request without a key are refused.
    Json::Value zero;
    zero["proc"] = 0;
    EXPECT_EQ(-1, module->Attach(request("test.attach", zero), TestModule::replyProc(),
                                 TestModule::notifyProc(), 20));
    EXPECT_EQ(-1, module->Detach(request("test.detach", zero), TestModule::replyProc(), 20));
    EXPECT_EQ(-1, module->Detach(request("test.detach", Json::Value(Json::objectValue)),
                                 TestModule::replyProc(), 20));
    EXPECT_TRUE(closeModule(module));
}

TEST_F(FakeServerClient, LostConnectionFailsPendingRequests)
{
    FakeServer server("digest", "admin", "secret", 60);
    TestModule* module = connect(server, "admin", "secret");
    auto recorder = module->recorder;
    const int pending = module->Call(request("test.silent"), TestModule::replyProc(), 1000);
    ASSERT_GT(pending, 0);
    ASSERT_GT(module->Call(request("test.close"), TestModule::replyProc(), 1000), 0);
    ASSERT_TRUE(recorder->waitEvents(2));
    for (const Event& e : recorder->snapshot()) {
        EXPECT_TRUE(e.message.isNull());
        EXPECT_EQ(0x10070007u, e.lastError);
    }
    // The broken session takes no more calls; a blocking logout fails.
    EXPECT_EQ(-1, module->Call(request("test.echo"), TestModule::replyProc(), 20));
    Json::Value reply;
    EXPECT_EQ(-1, module->BlockLogout(reply, 4));
    EXPECT_TRUE(closeModule(module));
}

TEST_F(FakeServerClient, KeepAlive)
{
    {
        // keepAliveInterval 2: a keep-alive each second, the first after
        // half a second, each asking for "timeout" 2.
        FakeServer server("digest", "admin", "secret", 2);
        TestModule* module = connect(server, "admin", "secret");
        EXPECT_TRUE(server.waitReceived(
            [](const std::vector<Json::Value>& m) { return countMethod(m, "global.keepAlive") >= 3; }));
        for (const Json::Value& m : server.received()) {
            if (m["method"].asString() == "global.keepAlive") {
                EXPECT_EQ(2, m["params"]["timeout"].asInt());
                EXPECT_EQ(4242, m["session"].asInt());
            }
        }
        // The session is still good.
        auto recorder = module->recorder;
        ASSERT_GT(module->Call(request("test.echo"), TestModule::replyProc(), 20), 0);
        ASSERT_TRUE(recorder->waitEvents(1));
        EXPECT_TRUE(recorder->snapshot()[0].message["result"].asBool());
        EXPECT_TRUE(closeModule(module));
    }
    {
        // Unanswered keep-alives end the session with the keep-alive error.
        FakeServer server("digest", "admin", "secret", 2, "nokeepalive");
        TestModule* module = connect(server, "admin", "secret");
        auto recorder = module->recorder;
        ASSERT_GT(module->Call(request("test.silent"), TestModule::replyProc(), 1000), 0);
        ASSERT_TRUE(recorder->waitEvents(1));
        EXPECT_TRUE(recorder->snapshot()[0].message.isNull());
        EXPECT_EQ(0x10070006u, recorder->snapshot()[0].lastError);
        EXPECT_TRUE(closeModule(module));
    }
}

TEST_F(FakeServerClient, Logout)
{
    FakeServer server("digest", "admin", "secret", 60);
    TestModule* module = connect(server, "admin", "secret");
    Json::Value reply;
    const int id = module->BlockLogout(reply, 10);
    EXPECT_GT(id, 2);
    EXPECT_TRUE(reply["result"].asBool());
    EXPECT_EQ(id, reply["id"].asInt());
    EXPECT_TRUE(server.waitReceived(
        [](const std::vector<Json::Value>& m) { return countMethod(m, "global.logout") == 1; }));
    // Logged out: neither calls nor a second logout.
    EXPECT_EQ(-1, module->Call(request("test.echo"), TestModule::replyProc(), 20));
    EXPECT_EQ(-1, module->BlockLogout(reply, 4));
    EXPECT_TRUE(closeModule(module));
}

// The login type names the login, keep-alive and logout methods.
TEST_F(FakeServerClient, CenterManagerLoginType)
{
    FakeServer server("onestep", "admin", "secret", 2);
    LoginInfo info(server.port(), "admin", "secret");
    info.info.loginType = 1;
    auto* module = new TestModule;
    ASSERT_EQ(0, module->InitNewSession(&info.info));
    Json::Value reply;
    ASSERT_EQ(1, module->BlockLogin(reply, 20));
    EXPECT_TRUE(server.waitReceived([](const std::vector<Json::Value>& m) {
        return countMethod(m, "centerManagerSupport.keepAlive") >= 1;
    }));
    EXPECT_GT(module->BlockLogout(reply, 10), 0);
    const auto messages = server.received();
    EXPECT_EQ("centerManagerSupport.login", messages.front()["method"].asString());
    EXPECT_EQ(1, countMethod(messages, "centerManagerSupport.logout"));
    EXPECT_TRUE(closeModule(module));
}

// Tries a blocking logout from inside a reply procedure (a reactor thread).
class BlockingFromProcedure : public TestModule {
public:
    void onReply(const Json::Value& message, const Zolva::Memory::CPacket& binary, uint32_t tag)
    {
        Json::Value reply;
        blockResult = BlockLogout(reply, 4);
        blockError = Zolva::Infra::getLastError();
        TestModule::onReply(message, binary, tag);
    }
    std::atomic<int> blockResult{99};
    std::atomic<unsigned> blockError{0};
};

TEST_F(FakeServerClient, NoBlockingOnAReactorThread)
{
    FakeServer server("onestep", "admin", "secret", 60);
    LoginInfo info(server.port(), "admin", "secret");
    auto* module = new BlockingFromProcedure;
    ASSERT_EQ(0, module->InitNewSession(&info.info));
    Json::Value reply;
    ASSERT_EQ(1, module->BlockLogin(reply, 20));
    auto recorder = module->recorder;
    ASSERT_GT(module->Call(request("test.echo"),
                           static_cast<CRPCModule::Proc>(&BlockingFromProcedure::onReply), 20),
              0);
    ASSERT_TRUE(recorder->waitEvents(1));
    EXPECT_EQ(-1, module->blockResult.load());
    EXPECT_EQ(0x10070004u, module->blockError.load());
    // The session is untouched: the logout was never sent.
    EXPECT_EQ(0, countMethod(server.received(), "global.logout"));
    EXPECT_TRUE(closeModule(module));
}

// A reply that arrives between the logout and its answer is no logout
// answer: it reaches its own call, and the logout still gets its reply.
TEST_F(FakeServerClient, LateReplyDuringLogout)
{
    FakeServer server("digest", "admin", "secret", 60);
    TestModule* module = connect(server, "admin", "secret");
    auto recorder = module->recorder;
    const int held = module->Call(request("test.slowlogout"), TestModule::replyProc(), 1000);
    ASSERT_GT(held, 0);
    ASSERT_TRUE(server.waitReceived(
        [](const std::vector<Json::Value>& m) { return countMethod(m, "test.slowlogout") == 1; }));
    Json::Value reply;
    const int id = module->BlockLogout(reply, 20);
    EXPECT_GT(id, held);
    EXPECT_EQ(id, reply["id"].asInt());
    EXPECT_TRUE(reply["result"].asBool());
    ASSERT_TRUE(recorder->waitEvents(1));
    const Event e = recorder->snapshot()[0];
    EXPECT_EQ(static_cast<uint32_t>(held), e.tag);
    EXPECT_TRUE(e.message["params"]["late"].asBool());
    EXPECT_TRUE(closeModule(module));
}

} // namespace
} // namespace vl_test_ClientFakeServerTest
