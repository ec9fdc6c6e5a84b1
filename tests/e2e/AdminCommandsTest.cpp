// The administration and peripheral commands of the running program over
// DVRIP, with the independent Python clients: what this device answers for
// users, list files and device tests, and for talk, the network keyboard,
// title overlay and serial ports (it has no audio devices, PTZ head,
// overlay or serial port).
#include "tests/e2e/E2eFixture.h"

namespace E2e {
namespace vl_test_AdminCommandsTest {

constexpr const char* kMainTitle = "Quorvane";

class AdminCommandsTest : public E2eTest {
protected:
    // Runs a scenario of a client of dvrip/src/tests against the started
    // program with its default account, then closes the program.
    void runClient(const char* script, const char* scenario)
    {
        const pid_t pid = start(file("Vellicor"), {});
        ASSERT_NE(waitWindow(kMainTitle), 0u) << "the main window did not show";
        ASSERT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort); })) << "DVRIP TCP";
        const std::string client = std::string("python3 ") + VL_SOURCE_DIR + "/dvrip/src/tests/" + script +
                                   " 37777 admin admin '" + m_dir + "' " + scenario;
        EXPECT_EQ(system(client.c_str()), 0) << client;
        requestClose(waitWindow(kMainTitle));
        EXPECT_EQ(waitExit(pid), 0);
    }
};

TEST_F(AdminCommandsTest, UsersListFilesAndDeviceTestsAnswerAsThisDeviceCan)
{
    runClient("admin_wire.py", "e2e");
}

TEST_F(AdminCommandsTest, TalkKeyboardTitlesAndSerialPortsAnswerAsThisDeviceCan)
{
    runClient("peripheral_wire.py", "e2e");
}

}  // namespace
}  // namespace E2e
