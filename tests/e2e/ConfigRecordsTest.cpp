// Binary configuration of the running program over DVRIP with the
// independent configuration client: a prepared "config1" read back as
// records, and a change that is acknowledged without touching the file.
#include "tests/e2e/E2eFixture.h"

namespace E2e {
namespace vl_test_ConfigRecordsTest {

constexpr const char* kMainTitle = "Quorvane";

using ConfigRecordsTest = E2eTest;

TEST_F(ConfigRecordsTest, PreparedTablesAnswerAsRecordsAndChangesLeaveTheFile)
{
    Json::Value tables;
    ASSERT_TRUE(parseJson(readFile(std::string(VL_SOURCE_DIR) + "/dvrip/src/config/tests/config1_records.json"),
                          tables));
    tables["DVRIP"]["TCPPort"] = kDvripTcpPort;
    tables["DVRIP"]["UDPPort"] = kDvripUdpPort;
    tables["DVRIP"]["MaxConnections"] = 10;
    std::ofstream(file("config1")) << tables.toStyledString();

    const pid_t pid = start(file("Vellicor"), {});
    ASSERT_NE(waitWindow(kMainTitle), 0u) << "the main window did not show";
    ASSERT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort); })) << "DVRIP TCP";
    // As the program left it after writing its missing defaults.
    const std::string before = readFile(file("config1"));
    const std::string client = std::string("python3 ") + VL_SOURCE_DIR +
                               "/dvrip/src/config/tests/config_wire.py 37777 admin admin e2e";
    EXPECT_EQ(system(client.c_str()), 0) << client;
    EXPECT_EQ(readFile(file("config1")), before);
    requestClose(waitWindow(kMainTitle));
    EXPECT_EQ(waitExit(pid), 0);
}

}  // namespace
}  // namespace E2e
