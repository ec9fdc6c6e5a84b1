#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"
#include "netframework/SockAddrIPv4.h"
#include "rpcframework/common/RPCErrorCode.h"
#include "rpcframework/server/RPCServer.h"
#include "rpcframework/server/RPCSession.h"
#include "rpcframework/server/RPCThreadPool.h"
#include "rpcframework/server/SessionManager.h"
#include "rpcframework/server/tests/RPCServerFixture.h"
#include "rpcframework/service/RPCServiceBase.h"

namespace Zolva {
namespace RPCFramework {
namespace Test {
namespace vl_test_RPCServerTest {

// A connected TCP pair on loopback; `server` is the accepted end.
bool loopbackPair(int& client, int& server)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    const bool listening = listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                           ::listen(listener, 1) == 0 &&
                           ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) == 0;
    client = listening ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    if (client >= 0 && ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (listener >= 0)
        ::close(listener);
    return client >= 0 && server >= 0;
}

// The protocol seen from an independent client written in Python.
class RPCProtocol : public RPCServerFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(RPCProtocol, PythonClientCase)
{
    EXPECT_EQ(runPython(GetParam()), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RPCProtocol,
                         ::testing::Values("login", "wrong_password", "replay", "before_login", "wrong_session",
                                           "keepalive", "multicall", "framing", "malformed", "pipelined_login", "pipelined_order",
                                           "half_close", "bad_envelope", "oversized_before_login", "lockout",
                                           "peer_cap"));

using RPCServerTest = RPCServerFixture;

TEST_F(RPCServerTest, HangUpDuringARunningCallEndsTheSessionOnceTheCallIsAnswered)
{
    // The client starts a slow call, waits until it runs and hangs up: what
    // it sent is still answered, so the session waits for the call.
    ASSERT_EQ(runPython("slow_close"), 0);
    ASSERT_TRUE(waitFor([] { return counters().slowEntered.load() == 1; }));
    sleepMs(200);
    EXPECT_EQ(counters().slowDeleted.load(), 0);
    EXPECT_EQ(counters().idleDeleted.load(), 0);
    EXPECT_EQ(CSessionManager::instance()->sessionCount(), 1);
    counters().release.post();
    ASSERT_TRUE(waitFor([] { return CSessionManager::instance()->sessionCount() == 0; }));
    EXPECT_EQ(counters().slowDeleted.load(), 1);
    EXPECT_EQ(counters().idleDeleted.load(), 1);
    // A new connection is served as before.
    EXPECT_EQ(runPython("login"), 0);
}

TEST_F(RPCServerTest, GuardTimesCloseConnectionsWithoutLoginOrWithAHalfMessage)
{
    Component::TComPtr<Manager::IConfigManager> config = Component::getLocalInstance<Manager::IConfigManager>();
    ASSERT_TRUE(config);
    Json::Value table(Json::objectValue);
    table["LoginTimeout"] = 2;
    table["ReceiveTimeout"] = 2;
    int options = Manager::IConfigManager::localCaller;
    ASSERT_TRUE(config->setConfig("_RPCServer_", table, options, Manager::IConfigManager::defaultFlags));
    EXPECT_EQ(runPython("idle_before_login"), 0);
}

// A socket adopted from another server together with junk it already read:
// the stream closes at once, and its session may end on a reactor thread
// while the adoption is still under way.
TEST_F(RPCServerTest, AdoptedSocketWithJunkBytesEndsCleanly)
{
    // A whole message whose request ends the session (a method without a
    // service part), and bytes that are no message at all.
    const std::string request = "{\"method\":\"x\"}";
    std::string message(32, '\0');
    const uint32_t fields[8] = {32, 0, 0, 0, static_cast<uint32_t>(request.size()), 0,
                                static_cast<uint32_t>(request.size()), 0};
    for (int f = 0; f < 8; ++f)
        for (int b = 0; b < 4; ++b)
            message[f * 4 + b] = static_cast<char>(fields[f] >> (8 * b));
    message.replace(4, 4, "ZVIP");
    message += request;
    const std::string junk = "\x20\0\0\0ZVIX junk that is no message";
    for (int i = 0; i < 300; ++i) {
        const std::string& bytes = i % 2 == 0 ? message : junk;
        int client = -1;
        int server = -1;
        ASSERT_TRUE(loopbackPair(client, server));
        EXPECT_EQ(m_server->portReuseRPCRequest(server, bytes.data(), static_cast<int>(bytes.size())), 0);
        ::close(client);
    }
    ASSERT_TRUE(waitFor([] { return CSessionManager::instance()->sessionCount() == 0; }));
    EXPECT_EQ(runPython("login"), 0);
}

TEST_F(RPCServerTest, SecondServerOnATakenPortFailsAndLeavesTheFirstAlone)
{
    EXPECT_EQ(CRPCServer::CreateSvr(NetFramework::CSockAddrIPv4("127.0.0.1", static_cast<uint16_t>(m_port)), 4,
                                    nullptr),
              nullptr);
    // Wait for the half-built server to be gone, then use the running one.
    sleepMs(200);
    EXPECT_EQ(CRPCServer::instance(), m_server);
    CRPCServiceBase* service = CRPCServer::GetService("idleGroup");
    ASSERT_NE(service, nullptr);
    service->Close();
    EXPECT_EQ(runPython("login"), 0);
}

// A server made while the reactor is still ending the one closed before it
// keeps the service "global": nobody could log in otherwise.
TEST_F(RPCServerTest, ServerMadeWhileThePreviousOneEndsKeepsTheGlobalService)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        m_server->Close();
        m_server = nullptr;
        // Until the old server's pool is gone a new one cannot start.
        ASSERT_TRUE(waitFor([this] {
            m_server = CRPCServer::CreateSvr(
                NetFramework::CSockAddrIPv4("127.0.0.1", static_cast<uint16_t>(m_port)), 4, nullptr);
            return m_server != nullptr;
        }));
        ASSERT_TRUE(waitFor([this] { return CRPCServer::instance() == m_server; }));
        CRPCServiceBase* global = CRPCServer::GetService("global");
        ASSERT_NE(global, nullptr);
        global->Close();
    }
}

TEST_F(RPCServerTest, SuppliersAndServiceLookup)
{
    EXPECT_EQ(m_server->RegisterSupplier(nullptr, nullptr), -1);
    EXPECT_EQ(m_server->RegisterSupplier("global", createGlobalServiceSupplier()), 0);
    CRPCServiceBase* a = CRPCServer::GetService("global");
    CRPCServiceBase* b = CRPCServer::GetService("global");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    a->Close();
    b->Close();
    EXPECT_EQ(CRPCServer::GetService("nothing"), nullptr);
    EXPECT_EQ(CRPCServer::GetService(nullptr), nullptr);
    EXPECT_TRUE(m_server->CreateThreadPool(7));
    Component::ClassID cid("");
    Component::ServerInfo info{};
    EXPECT_EQ(CRPCServer::ResolveDeviceLogin("dev", cid, info), static_cast<int>(RPC_ERROR_METHOD_NOT_FOUND));
    Json::Value state;
    CRPCServer::GetSupplierState(state);
    ASSERT_EQ(state["Supplier"].size(), 3u);
    EXPECT_EQ(state["Supplier"][0]["Services"]["Service"], "global");
}

TEST_F(RPCServerTest, WorkerPoolRefusals)
{
    EXPECT_FALSE(CRPCThreadPool::CreateThreadPool(0));
    EXPECT_FALSE(CRPCThreadPool::CreateThreadPool(65));
    // The server's pool runs already.
    EXPECT_FALSE(CRPCThreadPool::CreateThreadPool(4));
    EXPECT_TRUE(CRPCThreadPool::IsRunning());
    MessageNodePtr empty(new MessageNode);
    EXPECT_FALSE(CRPCThreadPool::AddTask(nullptr, empty, false));
    EXPECT_EQ(CRPCThreadPool::ClearTasks(nullptr), 0);
}

TEST_F(RPCServerTest, InprocessSessionCallsAndKickOut)
{
    CInprocPeer* loggedIn = new CInprocPeer;
    loggedIn->session = CRPCServer::CreateInprocSession(loggedIn->GetID());
    CInprocPeer* anonymous = new CInprocPeer;
    anonymous->session = CRPCServer::CreateInprocSession(anonymous->GetID());
    ASSERT_TRUE(loggedIn->login());

    // Peer address of an in-process session, cut without a terminator.
    char address[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    loggedIn->session->GetPeerAddress(address, 4);
    EXPECT_EQ(std::string(address, 5), "127.x");

    Json::Value ping;
    ping["method"] = "idleTest.ping";
    ping["params"] = 42;
    Json::Value reply = loggedIn->call(ping);
    EXPECT_EQ(reply["result"], true);
    EXPECT_EQ(reply["params"]["echo"], 42);
    EXPECT_EQ(reply["session"], loggedIn->sessionId);

    Json::Value sid;
    sid["method"] = "idleTest.sid";
    reply = loggedIn->call(sid);
    EXPECT_EQ(reply["params"]["SID"], 513);
    EXPECT_EQ(reply["params"]["SID2"], 514);

    // A throwing service answers "Server internal error!" and the session stays.
    Json::Value fail;
    fail["method"] = "idleTest.throw";
    reply = loggedIn->call(fail);
    EXPECT_EQ(reply["result"], false);
    EXPECT_EQ(reply["error"]["code"], static_cast<unsigned>(RPC_ERROR_INTERNAL));
    EXPECT_EQ(loggedIn->call(ping)["result"], true);

    // A kick-out with index 0 names nobody; one with the login's client id
    // closes that session only.
    const int clientId = loggedIn->session->GetClientID();
    ASSERT_GT(clientId, 0);
    CSessionManager::instance()->onEvent("KickOut", 0, 4, nullptr, nullptr);
    CSessionManager::instance()->onEvent("KickOut", clientId, 3, nullptr, nullptr);
    CSessionManager::instance()->onEvent("Other", clientId, 4, nullptr, nullptr);
    Json::Value login;
    login["method"] = "global.login";
    login["params"]["clientType"] = "Test";
    reply = anonymous->call(login);
    EXPECT_EQ(reply["error"]["code"], 0x1003000Fu);
    EXPECT_EQ(loggedIn->call(ping)["result"], true);
    CSessionManager::instance()->onEvent("KickOut", clientId, 4, nullptr, nullptr);
    EXPECT_TRUE(loggedIn->waitClosed());

    loggedIn->finish();
    anonymous->finish();
    EXPECT_TRUE(waitFor([] { return CSessionManager::instance()->sessionCount() == 0; }));
    delete loggedIn;
    delete anonymous;
}

// What the session makes of a handler's return code and reply: a reply with
// "error" completed from the result and the last error, no reply, or a close.
TEST_F(RPCServerTest, HandlerResultsBecomeRepliesErrorsOrCloses)
{
    struct Case {
        const char* params;
        bool replied;
        int64_t errorCode;  // -1: no "error" member
        const char* message;
    };
    const Case cases[] = {
        {R"({"ret": 1, "result": true})", true, -1, nullptr},
        {R"({"ret": 1, "result": 0})", true, 0x1007FFFF, "Unknown error! error code was not set in service!"},
        {R"({"ret": 1, "result": false, "code": 268894211})", true, 0x10070003, "Request invalid param!"},
        {R"({"ret": 1, "result": "yes"})", true, 0x10070004, "Server internal error!"},
        {R"({"ret": 1, "result": {"a": 1}})", true, 0x10070004, "Server internal error!"},
        {R"({"ret": 1, "result": 1.5})", true, 0x10070004, "Server internal error!"},
        {R"({"ret": 1})", false, -1, nullptr},  // a null reply is not sent
        {R"({"ret": 3, "result": true})", true, -1, nullptr},
        {R"({"ret": 0, "result": true})", false, -1, nullptr},
        {R"({"ret": 2, "result": true})", false, -1, nullptr},
        {R"({"ret": 6, "result": true})", false, -1, nullptr},
        {R"({"ret": -1, "result": true})", false, -1, nullptr},
    };
    CInprocPeer* peer = new CInprocPeer;
    peer->session = CRPCServer::CreateInprocSession(peer->GetID());
    ASSERT_TRUE(peer->login());
    Json::Value ping;
    ping["method"] = "idleTest.ping";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Json::Value request;
        request["method"] = "idleTest.answer";
        ASSERT_TRUE(Utils::jsonParse(c.params, request["params"]));
        const int id = peer->send(request);
        ASSERT_GT(id, 0);
        // Requests of one session may overlap; the ping goes only after the
        // answer's reply, or alone when the answer gives none.
        if (c.replied) {
            const Json::Value reply = peer->next();
            EXPECT_EQ(reply["id"], id);
            EXPECT_EQ(reply["session"], peer->sessionId);
            if (c.errorCode < 0) {
                EXPECT_FALSE(reply.isMember("error")) << Utils::jsonWriteCompact(reply);
            } else {
                EXPECT_EQ(reply["error"]["code"].asLargestInt(), c.errorCode);
                EXPECT_EQ(reply["error"]["message"], c.message);
            }
        }
        const Json::Value pong = peer->call(ping);
        EXPECT_EQ(pong["result"], true) << "the session must stay open";
        EXPECT_EQ(pong["id"], id + 1) << "a reply came where none was due";
    }

    // Without "id" only "devVideoEncode.auth" is answered: with "session",
    // without "id", and here with "Method not found!" (no such service).
    Json::Value auth;
    auth["method"] = "devVideoEncode.auth";
    ASSERT_EQ(peer->send(auth, false), 0);
    Json::Value reply = peer->next();
    EXPECT_FALSE(reply.isMember("id"));
    EXPECT_EQ(reply["session"], peer->sessionId);
    EXPECT_EQ(reply["error"]["code"], static_cast<unsigned>(RPC_ERROR_METHOD_NOT_FOUND));
    Json::Value keep;
    keep["method"] = "idleTest.answer";
    keep["params"]["ret"] = 1;
    keep["params"]["result"] = true;
    ASSERT_EQ(peer->send(keep, false), 0);
    EXPECT_EQ(peer->call(ping)["result"], true);

    // 4 replies, then closes; 5 closes without a reply.
    Json::Value closing;
    closing["method"] = "idleTest.answer";
    closing["params"]["ret"] = 4;
    closing["params"]["result"] = true;
    reply = peer->call(closing);
    EXPECT_EQ(reply["result"], true);
    EXPECT_TRUE(peer->waitClosed());
    peer->finish();
    delete peer;

    peer = new CInprocPeer;
    peer->session = CRPCServer::CreateInprocSession(peer->GetID());
    ASSERT_TRUE(peer->login());
    closing["params"]["ret"] = 5;
    ASSERT_GT(peer->send(closing), 0);
    EXPECT_TRUE(peer->waitClosed());
    peer->finish();
    delete peer;
    EXPECT_TRUE(waitFor([] { return CSessionManager::instance()->sessionCount() == 0; }));
}

// Sessions made on some threads while requests of others make their
// services: a new session takes the route maps without holding the server's
// lock, a request takes it under its session's.
TEST_F(RPCServerTest, SessionsMadeWhileRequestsMakeServices)
{
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 3; ++t) {
        clients.emplace_back([&answered] {
            Json::Value ping;
            ping["method"] = "idleTest.ping";
            for (int round = 0; round < 10; ++round) {
                CInprocPeer* peer = new CInprocPeer;
                peer->session = CRPCServer::CreateInprocSession(peer->GetID());
                if (peer->login() && peer->call(ping)["result"] == true)
                    ++answered;
                peer->finish();
                delete peer;
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(answered.load(), 30);
    EXPECT_TRUE(waitFor([] { return CSessionManager::instance()->sessionCount() == 0; }));
}

// Group "lateGroup", which a test registers while sessions exist:
// "lateTest.ping" answers its "params" as "params"."late".
class CLateService : public CRPCServiceBase {
public:
    CLateService() { AddMethod("lateTest.ping", &CLateService::ping); }
    int ping(const Json::Value& request, const Memory::CPacket&, Json::Value& response, Memory::CPacket&)
    {
        response["result"] = true;
        response["params"]["late"] = request["params"];
        return CALL_REPLY;
    }
};

CServiceSupplier* lateSupplier()
{
    return new TTestSupplier<CLateService>("lateGroup", "lateTest");
}

Json::Value latePing(const Json::Value& params)
{
    Json::Value ping;
    ping["method"] = "lateTest.ping";
    ping["params"] = params;
    return ping;
}

// A recorder that reconnects while the device starts is accepted before the
// device's services are registered: once they are, its session finds them,
// over the network (a Python client) and in-process (the road of the calls
// DVRIP carries), for calls, multicalls and the service list alike. A name
// not found before the registration is not remembered as missing.
TEST_F(RPCServerTest, SessionsAcceptedBeforeASupplierRegistersFindItsServices)
{
    CInprocPeer* inproc = new CInprocPeer;
    inproc->session = CRPCServer::CreateInprocSession(inproc->GetID());
    ASSERT_TRUE(inproc->login());
    Json::Value reply = inproc->call(latePing(1));
    EXPECT_EQ(reply["result"], false);
    EXPECT_EQ(reply["error"]["code"], static_cast<unsigned>(RPC_ERROR_METHOD_NOT_FOUND));

    const std::string go = m_dir + "/go";
    std::atomic<int> status{-1};
    std::thread client([&] { status = runPython("late_service", nullptr, "--go " + go); });
    // The network session exists (its route maps taken) before the supplier.
    EXPECT_TRUE(waitFor([] { return CSessionManager::instance()->sessionCount() == 2; }));
    EXPECT_EQ(m_server->RegisterSupplier("lateGroup", lateSupplier()), 0);
    std::ofstream(go) << "go";

    reply = inproc->call(latePing(2));
    EXPECT_EQ(reply["result"], true);
    EXPECT_EQ(reply["params"]["late"], 2);
    EXPECT_FALSE(reply.isMember("error"));
    Json::Value multicall;
    multicall["method"] = "system.multicall";
    multicall["params"][0] = latePing(3);
    multicall["params"][0]["id"] = 1;
    reply = inproc->call(multicall);
    EXPECT_EQ(reply["result"], true);
    EXPECT_EQ(reply["params"][0]["result"], true);
    EXPECT_EQ(reply["params"][0]["params"]["late"], 3);
    Json::Value list;
    list["method"] = "system.listService";
    reply = inproc->call(list);
    bool listed = false;
    for (const Json::Value& name : reply["params"]["service"])
        listed = listed || name == "lateTest";
    EXPECT_TRUE(listed) << reply.toStyledString();

    client.join();
    EXPECT_EQ(status.load(), 0);
    inproc->finish();
    delete inproc;
    EXPECT_TRUE(waitFor([] { return CSessionManager::instance()->sessionCount() == 0; }));
}

// Sessions on several threads call a service while the supplier table
// gains it: each call meets the table before or after, never half-written,
// and every session reaches the service.
TEST_F(RPCServerTest, CallsWhileTheirSupplierRegisters)
{
    constexpr int kClients = 3;
    std::atomic<int> ready{0};
    std::atomic<int> answered{0};
    std::atomic<int> strange{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < kClients; ++t) {
        clients.emplace_back([&] {
            CInprocPeer* peer = new CInprocPeer;
            peer->session = CRPCServer::CreateInprocSession(peer->GetID());
            const bool in = peer->login();
            ++ready;
            bool done = !in;
            waitFor([&] {
                if (done)
                    return true;
                const Json::Value reply = peer->call(latePing(7));
                if (reply["result"] == true && reply["params"]["late"] == 7) {
                    ++answered;
                    done = true;
                } else if (reply["error"]["code"] != static_cast<unsigned>(RPC_ERROR_METHOD_NOT_FOUND)) {
                    ++strange;
                    done = true;
                }
                return done;
            });
            peer->finish();
            delete peer;
        });
    }
    EXPECT_TRUE(waitFor([&] { return ready.load() == kClients; }));
    EXPECT_EQ(m_server->RegisterSupplier("lateGroup", lateSupplier()), 0);
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(answered.load(), kClients);
    EXPECT_EQ(strange.load(), 0);
    EXPECT_TRUE(waitFor([] { return CSessionManager::instance()->sessionCount() == 0; }));
}

// The supplier of "lateGroup" that counts the readings of its route map.
std::atomic<int> g_routeMapReadings{0};

class CCountingSupplier : public TTestSupplier<CLateService> {
public:
    CCountingSupplier() : TTestSupplier<CLateService>("lateGroup", "lateTest") {}
    int GetRouteMap(Json::Value& routeMap) override
    {
        ++g_routeMapReadings;
        return TTestSupplier<CLateService>::GetRouteMap(routeMap);
    }
};

Json::Value named(const char* method)
{
    Json::Value request;
    request["method"] = method;
    return request;
}

// A name nobody offers costs a lookup, before login ("system.*" is never
// routed) and after it, alone or in a multicall: the suppliers' route maps
// are read again only once what they offer has changed. A session made
// before a supplier registers finds it on its first call.
TEST_F(RPCServerTest, NamesNobodyOffersReadTheRoutesOnlyAfterAChange)
{
    CInprocPeer* early = new CInprocPeer;
    early->session = CRPCServer::CreateInprocSession(early->GetID());
    ASSERT_TRUE(early->login());
    EXPECT_EQ(m_server->RegisterSupplier("lateGroup", new CCountingSupplier), 0);

    CInprocPeer* peer = new CInprocPeer;
    peer->session = CRPCServer::CreateInprocSession(peer->GetID());
    EXPECT_EQ(g_routeMapReadings.load(), 1);
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(peer->call(named("system.zz")).isNull());
    ASSERT_TRUE(peer->login());
    Json::Value multicall;
    multicall["method"] = "system.multicall";
    for (int i = 0; i < 5; ++i) {
        multicall["params"][i] = named("nosuch.zz");
        multicall["params"][i]["id"] = i + 1;
    }
    for (int i = 0; i < 20; ++i) {
        const Json::Value reply = peer->call(named("nosuch.zz"));
        EXPECT_EQ(reply["error"]["code"], static_cast<unsigned>(RPC_ERROR_METHOD_NOT_FOUND));
        EXPECT_EQ(peer->call(multicall)["result"], true);
    }
    EXPECT_EQ(g_routeMapReadings.load(), 1);

    EXPECT_EQ(early->call(latePing(5))["params"]["late"], 5);
    const int found = g_routeMapReadings.load();
    EXPECT_EQ(early->call(named("nosuch.zz"))["error"]["code"], static_cast<unsigned>(RPC_ERROR_METHOD_NOT_FOUND));
    EXPECT_EQ(g_routeMapReadings.load(), found);

    // Another supplier: each session that misses reads the maps once more.
    EXPECT_EQ(m_server->RegisterSupplier("otherGroup", new TTestSupplier<CIdleService>("otherGroup", "other")), 0);
    for (int i = 0; i < 3; ++i) {
        const Json::Value reply = peer->call(named("nosuch.zz"));
        EXPECT_EQ(reply["error"]["code"], static_cast<unsigned>(RPC_ERROR_METHOD_NOT_FOUND));
    }
    EXPECT_EQ(g_routeMapReadings.load(), found + 1);

    peer->finish();
    delete peer;
    early->finish();
    delete early;
    EXPECT_TRUE(waitFor([] { return CSessionManager::instance()->sessionCount() == 0; }));
}

// A supplier registered while a new session reads the route maps, where
// that reading has passed its place: the session finds it on its first call.
class CRegisteringSupplier : public TTestSupplier<CIdleService> {
public:
    CRegisteringSupplier() : TTestSupplier<CIdleService>("zzGroup", "zzTest") {}
    int GetRouteMap(Json::Value& routeMap) override
    {
        if (armed.exchange(false))
            CRPCServer::RegisterSupplier("aaGroup", lateSupplier());
        return TTestSupplier<CIdleService>::GetRouteMap(routeMap);
    }
    std::atomic<bool> armed{false};
};

TEST_F(RPCServerTest, ASupplierRegisteredWhileASessionReadsTheRoutesIsFound)
{
    CRegisteringSupplier* registering = new CRegisteringSupplier;
    EXPECT_EQ(m_server->RegisterSupplier("zzGroup", registering), 0);
    registering->armed = true;
    CInprocPeer* peer = new CInprocPeer;
    peer->session = CRPCServer::CreateInprocSession(peer->GetID());
    EXPECT_FALSE(registering->armed.load());
    ASSERT_TRUE(peer->login());
    EXPECT_EQ(peer->call(latePing(6))["params"]["late"], 6);
    peer->finish();
    delete peer;
    EXPECT_TRUE(waitFor([] { return CSessionManager::instance()->sessionCount() == 0; }));
}

TEST_F(RPCServerTest, SessionManagerListsEachSessionOnce)
{
    CInprocPeer* peer = new CInprocPeer;
    peer->session = CRPCServer::CreateInprocSession(peer->GetID());
    CRPCSession* raw = peer->session.get();
    EXPECT_EQ(CSessionManager::instance()->sessionCount(), 1);
    EXPECT_EQ(CSessionManager::instance()->addSession(raw), -1);
    EXPECT_EQ(CSessionManager::instance()->addSession(nullptr), -1);
    EXPECT_EQ(CSessionManager::instance()->removeSession(nullptr), -1);
    EXPECT_EQ(CSessionManager::instance()->removeSession(reinterpret_cast<CRPCSession*>(peer)), -1);
    peer->finish();
    EXPECT_TRUE(waitFor([] { return CSessionManager::instance()->sessionCount() == 0; }));
    delete peer;
}

} // namespace
} // namespace Test
} // namespace RPCFramework
} // namespace Zolva
