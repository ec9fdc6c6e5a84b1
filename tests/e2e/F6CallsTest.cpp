// JSON-RPC calls over DVRIP (0xF6) on the running program, judged by the
// independent Python client against the same calls on the JSON-RPC port.
#include "tests/e2e/E2eFixture.h"

namespace E2e {
namespace vl_test_F6CallsTest {

class F6CallsTest : public E2eTest {};

TEST_F(F6CallsTest, ConfigCallsOverDvripMatchTheJsonRpcPort)
{
    runClientAgainstProgram("tests/e2e/dvrip_f6.py", "37777 5000 admin admin");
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
    // Calls once a second for 10 s; after the first, 70 connections without
    // login from the same address, beyond what it may hold with one login.
    runClientAgainstProgram("tests/e2e/dvrip_links.py", "secondlink 37777 admin admin 10 70", tables);
}

// A connection beside a login that names sessions not its address's is
// closed after its first call: it cannot go on guessing. The login's own
// session still serves a second link.
TEST_F(F6CallsTest, AWrongSessionClosesItsConnectionAtOnce)
{
    runClientAgainstProgram("tests/e2e/dvrip_links.py", "guess 37777 admin admin 2000");
}

}  // namespace
}  // namespace E2e
