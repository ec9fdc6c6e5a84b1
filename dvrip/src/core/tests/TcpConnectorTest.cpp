#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/local/tests/TestSupport.h"
#include "dvrip/src/core/TcpConnector.h"
#include "dvrip/src/tests/TcpRecorder.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_TcpConnectorTest {

TEST(TcpConnector, AddressLiterals)
{
    TcpAddress a;
    EXPECT_TRUE(a.set("127.0.0.1", 80));
    EXPECT_EQ(a.family, 0);
    EXPECT_TRUE(a.set("::1", 80));
    EXPECT_EQ(a.family, 1);
    EXPECT_FALSE(a.set("example.com", 80));
    EXPECT_FALSE(a.valid());
    EXPECT_FALSE(a.set("", 80));
    EXPECT_FALSE(a.set("1.2.3.4.5", 80));
}

// A message far larger than the socket buffers arrives whole.
TEST(TcpConnector, SendsTheWholeMessage)
{
    LocalTest::TempDir dir;
    DVRIPTest::TcpRecorder recorder(dir.file("out"));
    ASSERT_GT(recorder.port(), 0);
    TcpAddress a;
    ASSERT_TRUE(a.set("127.0.0.1", static_cast<uint16_t>(recorder.port())));
    const int fd = CTcpConnector::connect(a, 10000);
    ASSERT_GE(fd, 0);
    std::string big(4 * 1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 7 + i / 4096);
    }
    EXPECT_TRUE(CTcpConnector::sendAll(fd, big.data(), big.size(), 60000));
    ::close(fd);
    const std::vector<std::string> got = recorder.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0] == big);
}

// A refused connect is reported as failed, never as connected.
TEST(TcpConnector, RefusedConnectFails)
{
    TcpAddress a;
    ASSERT_TRUE(a.set("127.0.0.1", 1));
    EXPECT_EQ(CTcpConnector::connect(a, 5000), -1);
    CTcpConnector c;
    if (c.start(a)) {
        EXPECT_EQ(c.status(5000), CTcpConnector::failed);
        EXPECT_FALSE(c.isStarted());
    }
    EXPECT_EQ(c.status(0), CTcpConnector::failed);
}

} // namespace
} // namespace DVRIP
} // namespace Zolva
