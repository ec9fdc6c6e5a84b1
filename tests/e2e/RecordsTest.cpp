// The recording, disk and log queries and a record download start of the
// running program over DVRIP, with the independent Python client: a device
// that records nothing answers each as such, and the link stays usable.
#include "tests/e2e/E2eFixture.h"

namespace E2e {
namespace vl_test_RecordsTest {

constexpr const char* kMainTitle = "Quorvane";

class RecordsTest : public E2eTest {};

TEST_F(RecordsTest, QueriesAndADownloadStartOfADeviceWithoutRecordings)
{
    const pid_t pid = start(file("Vellicor"), {});
    ASSERT_NE(waitWindow(kMainTitle), 0u) << "the main window did not show";
    ASSERT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort); })) << "DVRIP TCP";
    const std::string client = std::string("python3 ") + VL_SOURCE_DIR +
                               "/dvrip/src/record/tests/record_wire.py 37777 admin admin '" + m_dir + "' e2e";
    EXPECT_EQ(system(client.c_str()), 0) << client;
    requestClose(waitWindow(kMainTitle));
    EXPECT_EQ(waitExit(pid), 0);
}

}  // namespace
}  // namespace E2e
