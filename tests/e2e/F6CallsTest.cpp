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

}  // namespace
}  // namespace E2e
