// The device-information queries on the real DVRIP service after a real
// login, with an independent Python client: this device's answers byte for
// byte (system information, event subscriptions, alarm states, PTZ
// protocols), and no line printed meanwhile carries the login's password.
#include <cstdio>
#include <string>

#include "dvrip/src/config/CaptureSize.h"
#include "dvrip/src/tests/AdminWireFixture.h"
#include "dvrip/src/tests/PrintCapture.h"

namespace Zolva {
namespace DVRIP {
namespace AdminTest {
namespace vl_test_QueryWireTest {

using QueryWireTest = AdminWireFixture;

TEST_F(QueryWireTest, ThisDevicesAnswers)
{
    LoginTest::Options options;
    options.tables["Network"]["DefaultInterface"] = "eth0";
    options.tables["Network"]["eth0"]["IPAddress"] = "192.168.1.108";
    options.tables["Web"]["Port"] = 8080;
    start(options);
    uint32_t sizes = 0;
    for (int c = 0; c < 32; ++c) {
        if (isCaptureSizeSupported(1920, 1080, c))
            sizes |= 1u << c;
    }
    sizes &= ~((1u << 8) | (1u << 16));
    char mask[16];
    std::snprintf(mask, sizeof mask, "%x", sizes);

    DVRIPTest::CPrintCapture printed;
    runClient("../query/tests/query_wire.py", "system " + std::to_string(m_channels) + " " + mask, Steps());
    printed.stop();
    EXPECT_EQ(printed.text().find(LoginTest::kPassword), std::string::npos) << printed.text();
}

// Subscriptions, alarm states, PTZ protocols and the peripheral sub-types
// of this device, byte for byte.
TEST_F(QueryWireTest, EventsAlarmsAndPeripherals)
{
    start(LoginTest::Options());
    runClient("../query/tests/query_wire.py", "events", Steps());
}

}  // namespace
}  // namespace AdminTest
}  // namespace DVRIP
}  // namespace Zolva
