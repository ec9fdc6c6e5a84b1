// The device-information queries of the running program over DVRIP, with
// the independent Python client: answers after a login and before one, and
// a link whose only traffic is the work-state query used as keep-alive.
#include "tests/e2e/E2eFixture.h"

namespace E2e {
namespace vl_test_DeviceInfoTest {

constexpr const char* kMainTitle = "Quorvane";

class DeviceInfoTest : public E2eTest {
protected:
    // Runs a scenario of the query client against the started program with
    // its default account, then closes the program.
    void runClient(const std::string& scenario)
    {
        const pid_t pid = start(file("Vellicor"), {});
        ASSERT_NE(waitWindow(kMainTitle), 0u) << "the main window did not show";
        ASSERT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort); })) << "DVRIP TCP";
        const std::string client = std::string("python3 ") + VL_SOURCE_DIR +
                                   "/dvrip/src/query/tests/query_wire.py 37777 admin admin '" + m_dir + "' " +
                                   scenario;
        EXPECT_EQ(system(client.c_str()), 0) << client;
        requestClose(waitWindow(kMainTitle));
        EXPECT_EQ(waitExit(pid), 0);
    }
};

TEST_F(DeviceInfoTest, QueriesAnswerAsThisDeviceCan)
{
    runClient("e2e");
}

TEST_F(DeviceInfoTest, SubscriptionsAlarmStatesAndProtocolsAnswerAsThisDeviceCan)
{
    runClient("events");
}

TEST_F(DeviceInfoTest, AWorkStateKeepAliveKeepsTheLinkPastTheIdleClose)
{
    runClient("keepalive 20");
}

}  // namespace
}  // namespace E2e
