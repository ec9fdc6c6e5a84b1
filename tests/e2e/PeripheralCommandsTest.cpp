// The peripheral commands of the running program over DVRIP, with the
// independent peripheral client: what this device, which has no audio
// devices, answers.
#include "tests/e2e/E2eFixture.h"

namespace E2e {
namespace {

constexpr const char* kMainTitle = "Quorvane";

using PeripheralCommandsTest = E2eTest;

TEST_F(PeripheralCommandsTest, AnsweredAsThisDeviceCan)
{
    const pid_t pid = start(file("Vellicor"), {});
    ASSERT_NE(waitWindow(kMainTitle), 0u) << "the main window did not show";
    ASSERT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort); })) << "DVRIP TCP";
    const std::string client = std::string("python3 ") + VL_SOURCE_DIR +
                               "/dvrip/src/tests/peripheral_wire.py 37777 admin admin '" + m_dir + "' e2e";
    EXPECT_EQ(system(client.c_str()), 0) << client;
    requestClose(waitWindow(kMainTitle));
    EXPECT_EQ(waitExit(pid), 0);
}

}  // namespace
}  // namespace E2e
