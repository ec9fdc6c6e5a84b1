#include <gtest/gtest.h>

#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_UserHelperTest {

TEST(UserHelperTest, LogoutAndAddress)
{
    CoreTest::TempWorkDir dir;
    CoreTest::initLocalDevice(dir, 0);
    CUserHelper user;
    EXPECT_EQ(user.getLastError(), CUserHelper::loginRunning);
    EXPECT_FALSE(user.hasUser());
    EXPECT_FALSE(user.logout());  // nobody to log out
    std::string address;
    EXPECT_FALSE(user.getClientAddress(address));
    EXPECT_FALSE(user.checkAuthority("Monitor_01"));

    Component::ServerInfo info{};
    info.address = "192.0.2.7";
    info.userName = "admin";
    Component::TComPtr<Component::IClient> client =
        Component::getComponentInstance<Component::IClient>(info, Component::localClassId, Component::emptyServerInfo);
    ASSERT_TRUE(client);
    user.setUser(client);
    client = Component::TComPtr<Component::IClient>();
    EXPECT_TRUE(user.hasUser());
    EXPECT_TRUE(user.getClientAddress(address));
    EXPECT_EQ(address, "192.0.2.7");
    EXPECT_TRUE(user.checkAuthority("Monitor_01"));  // the device's one user holds every right
    user.logout();
    EXPECT_FALSE(user.hasUser());
}

TEST(UdpSendTest, SendsWholeDatagrams)
{
    int rx = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(rx, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::getsockname(rx, reinterpret_cast<sockaddr*>(&addr), &len);
    int tx = ::socket(AF_INET, SOCK_DGRAM, 0);
    const uint8_t data[] = "datagram";
    EXPECT_EQ(DvrNetUdpSend(tx, data, sizeof data, &addr), static_cast<int>(sizeof data));
    uint8_t got[64];
    EXPECT_EQ(::recv(rx, got, sizeof got, 0), static_cast<ssize_t>(sizeof data));
    EXPECT_EQ(DvrNetUdpSend(tx, data, 0, &addr), 0);
    EXPECT_EQ(DvrNetUdpSend(-1, data, sizeof data, &addr), -1);
    sockaddr_in none = addr;
    none.sin_addr.s_addr = 0;
    EXPECT_EQ(DvrNetUdpSend(tx, data, sizeof data, &none), -1);
    EXPECT_EQ(DvrNetUdpSend(tx, data, sizeof data, nullptr), -1);
    ::close(tx);
    ::close(rx);
}

CoreTest::Capture* g_adopted;

int adoptInit(conn* c)
{
    c->loggedIn = 1;
    g_adopted->install(c);
    return 0;
}

TEST(PortReuseTest, HandedOverBytesAreFramedAtOnce)
{
    CoreTest::Capture capture;
    g_adopted = &capture;
    NetCoreContext* ctx = NetCoreInit();
    CoreTest::PairConn pair;  // only for a connected socket
    int fd = ::dup(pair.c->sock->GetHandle());
    std::vector<uint8_t> first = CoreTest::message(0xA0, "x");
    std::vector<uint8_t> second = CoreTest::message(0x11);
    std::vector<uint8_t> bytes = first;
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.resize(bytes.size() - 3);  // the second is incomplete
    NetCoreIoHandlers handlers;
    handlers.onInit = &adoptInit;
    handlers.onRead = &NetCoreIoProcess;
    ASSERT_EQ(NetCoreAddPortReuseHandler(fd, ctx, handlers, bytes.data(), bytes.size(), nullptr), 0);
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(capture.messages[0], first);
    EXPECT_EQ(ctx->nactive, 1);
    EXPECT_EQ(ctx->conns->bufLen, second.size() - 3);
    EXPECT_EQ(NetCoreAddPortReuseHandler(-1, ctx, handlers, nullptr, 0, nullptr), -1);
    NetCoreFini(ctx);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
