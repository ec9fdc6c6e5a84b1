// JSON-RPC calls over DVRIP (0xF6) on the running program, judged by the
// independent Python client against the same calls on the JSON-RPC port.
#include "tests/e2e/E2eFixture.h"

namespace E2e {
namespace vl_test_F6CallsTest {

constexpr const char* kMainTitle = "Quorvane";

class F6CallsTest : public E2eTest {};

TEST_F(F6CallsTest, ConfigCallsOverDvripMatchTheJsonRpcPort)
{
    const pid_t pid = start(file("Vellicor"), {});
    ASSERT_NE(waitWindow(kMainTitle), 0u) << "the main window did not show";
    ASSERT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort); })) << "DVRIP TCP";
    ASSERT_TRUE(waitUntil([] { return tcpListening(5000); })) << "JSON-RPC TCP";
    const std::string client =
        std::string("python3 ") + VL_SOURCE_DIR + "/tests/e2e/dvrip_f6.py 37777 5000 admin admin";
    EXPECT_EQ(system(client.c_str()), 0) << client;
    requestClose(waitWindow(kMainTitle));
    EXPECT_EQ(waitExit(pid), 0);
}

// A second connection that carries the calls of a login is served as that
// login is: past the login time-out of connections without one, and
// through a burst of such connections from its address.
TEST_F(F6CallsTest, SecondLinkOfALoginOutlivesTheLoginTimeOutAndABurst)
{
    Json::Value tables;
    tables["DVRIP"]["TCPPort"] = kDvripTcpPort;
    tables["DVRIP"]["UDPPort"] = kDvripUdpPort;
    tables["DVRIP"]["MaxConnections"] = 10;
    tables["DVRIP"]["LoginTimeout"] = 3;
    std::ofstream(file("config1")) << tables.toStyledString();
    const pid_t pid = start(file("Vellicor"), {});
    ASSERT_NE(waitWindow(kMainTitle), 0u) << "the main window did not show";
    ASSERT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort) && tcpListening(kRpcPort); }));
    // Calls once a second for 10 s; after the first, 70 connections without
    // login from the same address, beyond what it may hold with one login.
    const std::string client =
        std::string("python3 ") + VL_SOURCE_DIR + "/tests/e2e/dvrip_links.py secondlink 37777 admin admin 10 70";
    EXPECT_EQ(system(client.c_str()), 0) << client;
    requestClose(waitWindow(kMainTitle));
    EXPECT_EQ(waitExit(pid), 0);
}

// A connection beside a login that names sessions not its address's is
// closed after its first call: it cannot go on guessing. The login's own
// session still serves a second link.
TEST_F(F6CallsTest, AWrongSessionClosesItsConnectionAtOnce)
{
    const pid_t pid = start(file("Vellicor"), {});
    ASSERT_NE(waitWindow(kMainTitle), 0u) << "the main window did not show";
    ASSERT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort) && tcpListening(kRpcPort); }));
    const std::string client =
        std::string("python3 ") + VL_SOURCE_DIR + "/tests/e2e/dvrip_links.py guess 37777 admin admin 2000";
    EXPECT_EQ(system(client.c_str()), 0) << client;
    requestClose(waitWindow(kMainTitle));
    EXPECT_EQ(waitExit(pid), 0);
}

}  // namespace
}  // namespace E2e
