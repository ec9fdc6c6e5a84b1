// The in-band TLS handshake against the running program: connections that
// stall in it hold only themselves, and a real TLS client logs in over it.
#include "tests/e2e/E2eFixture.h"

namespace E2e {
namespace vl_test_TlsHandshakeTest {

constexpr const char* kMainTitle = "Quorvane";

class TlsHandshakeTest : public E2eTest {};

TEST_F(TlsHandshakeTest, StalledHandshakesHoldOnlyThemselves)
{
    Json::Value tables = tlsDeviceTables(10);
    ASSERT_FALSE(tables.isNull()) << "no test certificate";
    std::ofstream(file("config1")) << tables.toStyledString();
    const pid_t pid = start(file("Vellicor"), {});
    ASSERT_NE(waitWindow(kMainTitle), 0u) << "the main window did not show";
    ASSERT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort); }));

    const std::string client = std::string("python3 ") + VL_SOURCE_DIR + "/tests/e2e/tls_stall.py 16 admin admin";
    EXPECT_EQ(system(client.c_str()), 0) << client;

    requestClose(waitWindow(kMainTitle));
    EXPECT_EQ(waitExit(pid), 0);
}

}  // namespace vl_test_TlsHandshakeTest
}  // namespace E2e
