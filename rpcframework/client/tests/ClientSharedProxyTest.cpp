// Two modules that log in to the same server with the same credentials
// share one proxy: one connection, one login, one session.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "infra/utils/JsonRead.h"
#include "netframework/NetHandler.h"
#include "rpcframework/client/RPCProxy.h"
#include "rpcframework/client/tests/ClientTestKit.h"
#include "rpcframework/common/MessageNode.h"
#include "rpcframework/common/RPCMessages.h"

namespace vl_test_ClientSharedProxyTest {

using namespace ClientTestKit;
using Zolva::RPCFramework::CRPCProxy;

namespace {

// Stands in for a client module: records the reactor messages it gets.
class Probe : public Zolva::NetFramework::CNetHandler {
public:
    int handle_message(int, int msg, int attach) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.emplace_back(msg, attach);
        m_changed.notify_all();
        return 0;
    }
    int handle_close(Zolva::NetFramework::CNetHandler*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
        return 0;
    }
    // Waits for a message `msg` and takes it; false after 30 s. Messages the
    // proxy posts one after another may come in any order (a close may pass
    // the reply before it), so the others stay.
    bool take(int msg)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto found = m_messages.end();
        const bool arrived = m_changed.wait_for(lock, std::chrono::seconds(30), [&] {
            found = std::find_if(m_messages.begin(), m_messages.end(),
                                 [&](const std::pair<int, int>& m) { return m.first == msg; });
            return found != m_messages.end();
        });
        if (!arrived)
            return false;
        m_messages.erase(found);
        return true;
    }
    bool waitClosed()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_closed; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<int, int>> m_messages;
    bool m_closed = false;
};

Json::Value loginRequest(const char* user)
{
    Json::Value r(Json::objectValue);
    r["method"] = "global.login";
    r["params"]["userName"] = user;
    r["params"]["password"] = "*******";
    r["params"]["clientType"] = "Zolva3.0";
    r["params"]["ipAddr"] = "127.0.0.1";
    return r;
}

int countMethod(const std::vector<Json::Value>& messages, const std::string& method)
{
    int n = 0;
    for (const Json::Value& m : messages)
        n += Zolva::Utils::jsonGetString(m, "method") == method;
    return n;
}

} // namespace

TEST(SharedProxy, TwoModulesOneSession)
{
    startReactor();
    FakeServer server("onestep", "admin", "secret", 60);
    LoginInfo login(server.port(), "admin", "secret");
    login.info.clientType = "Zolva3.0";
    login.info.ipAddr = "127.0.0.1";
    Probe a, b;

    CRPCProxy* proxy = CRPCProxy::Create(&login.info, a.GetID(), CRPCProxy::shareAny, nullptr);
    ASSERT_NE(nullptr, proxy);
    EXPECT_EQ(proxy, CRPCProxy::Create(&login.info, b.GetID(), CRPCProxy::shareAny, nullptr));
    // Another user shares nothing, and mode 1 makes no proxy of its own.
    LoginInfo other(server.port(), "guest", "secret");
    other.info.clientType = "Zolva3.0";
    other.info.ipAddr = "127.0.0.1";
    EXPECT_EQ(nullptr, CRPCProxy::Create(&other.info, b.GetID(), CRPCProxy::shareExisting, nullptr));
    // Names that are no numeric addresses are refused for sharing.
    LoginInfo named(server.port(), "admin", "secret");
    named.info.address = "localhost";
    named.info.clientType = "Zolva3.0";
    named.info.ipAddr = "127.0.0.1";
    EXPECT_EQ(nullptr, CRPCProxy::Create(&named.info, b.GetID(), CRPCProxy::shareAny, nullptr));

    Json::Value request = loginRequest("admin");
    ASSERT_EQ(1, proxy->Login(request, a.GetID(), 1));
    ASSERT_TRUE(a.take(Zolva::RPCFramework::MSG_RPCPROXY_MESSAGE_ARRIVE));
    CRPCProxy::NodePtr node;
    ASSERT_EQ(0, proxy->Recv(node, a.GetID()));
    EXPECT_TRUE(node->message["result"].asBool());
    EXPECT_EQ(-1, proxy->Recv(node, a.GetID()));

    // The second module's first step is answered from the stored reply.
    request = loginRequest("admin");
    ASSERT_EQ(1, proxy->Login(request, b.GetID(), 1));
    ASSERT_TRUE(b.take(Zolva::RPCFramework::MSG_RPCPROXY_MESSAGE_ARRIVE));
    ASSERT_EQ(0, proxy->Recv(node, b.GetID()));
    EXPECT_TRUE(node->message["result"].asBool());
    EXPECT_EQ(1, countMethod(server.received(), "global.login"));

    // A step-1 request that differs from the first is refused; so is a
    // second step after a one-step login.
    request = loginRequest("intruder");
    EXPECT_EQ(-1, proxy->Login(request, b.GetID(), 1));
    request = loginRequest("admin");
    EXPECT_EQ(-1, proxy->Login(request, a.GetID(), 2));

    // A logout while another module still uses the session is answered
    // locally; once that module has let go, the logout goes out.
    Json::Value logout(Json::objectValue);
    logout["method"] = "global.logout";
    const int first = proxy->Logout(logout, a.GetID(), false);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(a.take(Zolva::RPCFramework::MSG_RPCPROXY_MESSAGE_ARRIVE));
    ASSERT_EQ(0, proxy->Recv(node, a.GetID()));
    EXPECT_TRUE(node->message["result"].asBool());
    EXPECT_EQ(first, node->message["id"].asInt());
    EXPECT_EQ(0, countMethod(server.received(), "global.logout"));

    proxy->Close(a.GetID());
    Json::Value last(Json::objectValue);
    last["method"] = "global.logout";
    ASSERT_GT(proxy->Logout(last, b.GetID(), false), first);
    ASSERT_TRUE(b.take(Zolva::RPCFramework::MSG_RPCPROXY_MESSAGE_ARRIVE));
    ASSERT_EQ(0, proxy->Recv(node, b.GetID()));
    EXPECT_TRUE(node->message["result"].asBool());
    EXPECT_TRUE(server.waitReceived(
        [](const std::vector<Json::Value>& m) { return countMethod(m, "global.logout") == 1; }));

    // A logged-out proxy is shared no more.
    CRPCProxy* fresh = CRPCProxy::Create(&login.info, b.GetID(), CRPCProxy::shareAny, nullptr);
    ASSERT_NE(nullptr, fresh);
    EXPECT_NE(proxy, fresh);
    fresh->Close(b.GetID());

    proxy->Close(b.GetID());
    a.Close();
    b.Close();
    EXPECT_TRUE(a.waitClosed());
    EXPECT_TRUE(b.waitClosed());
}

} // namespace vl_test_ClientSharedProxyTest
