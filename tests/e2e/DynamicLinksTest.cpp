// Dynamic sub-links of a logged-in client on the running program, driven by
// the independent Python client.
#include "tests/e2e/E2eFixture.h"

namespace E2e {
namespace vl_test_DynamicLinksTest {

class DynamicLinksTest : public E2eTest {};

// A client that asks for its links and then opens all their connections at
// once keeps every one of them: none is taken for a connection that never
// logs in before it names its link.
TEST_F(DynamicLinksTest, ABurstOfLinksAllBind)
{
    // The address the links are offered on: a network of its own may have
    // no adapter for the program to take it from.
    Json::Value tables;
    tables["Network"]["eth0"]["IPAddress"] = "127.0.0.1";
    runClientAgainstProgram("tests/e2e/dvrip_links.py", "burst 37777 admin admin 100", tables);
}

// Links a login asks for and never joins end at the login time-out: from
// then on its address holds no more connections without login than its
// bound and the login's media links (two channels and the general link).
TEST_F(DynamicLinksTest, LinksNobodyJoinsLendTheirAddressNothingAfterTheLoginTimeOut)
{
    Json::Value tables;
    tables["DVRIP"]["TCPPort"] = kDvripTcpPort;
    tables["DVRIP"]["UDPPort"] = kDvripUdpPort;
    tables["DVRIP"]["MaxConnections"] = 10;
    tables["DVRIP"]["LoginTimeout"] = 3;
    tables["Network"]["eth0"]["IPAddress"] = "127.0.0.1";
    // 600 links never joined; after the time-out, 100 connections without
    // login: 64 and the 3 media links stay.
    runClientAgainstProgram("tests/e2e/dvrip_links.py", "unjoined 37777 admin admin 600 3 100 67", tables);
}

// Joins of one link over TLS: a join whose handshake stalls ends only itself.
// Another join of the link, answered while the first stalls, carries the
// link's stream whether its handshake ends before or after the first
// failed, and so does a join after the only joiner failed; a link whose
// only joiner failed waits as one nobody joined and is gone after the
// login time-out.
TEST_F(DynamicLinksTest, AFailedTlsJoinEndsOnlyItself)
{
    Json::Value tables = tlsDeviceTables(10);
    ASSERT_FALSE(tables.isNull()) << "no test certificate";
    // Well beyond the handshake limit (5 s), by which the stalled joins end:
    // the joins that follow them land within it however slowly a loaded
    // machine takes the steps in between.
    tables["DVRIP"]["LoginTimeout"] = 30;
    tables["Network"]["eth0"]["IPAddress"] = "127.0.0.1";
    // The stream the links carry: a capture of the whole screen on channel 0.
    Json::Value task(Json::objectValue);
    task["Enable"] = true;
    task["Screen"] = 0;
    task["Framerate"] = 10;
    tables["DevVideoIn"][0] = task;
    runClientAgainstProgram("tests/e2e/dvrip_links.py", "tlsjoin 37777 admin admin 30", tables);
}

}  // namespace
}  // namespace E2e
