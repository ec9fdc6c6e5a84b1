// The talkback, mobile-message and vehicle text parameters on the real
// DVRIP service with the real login, spoken to by an independent Python
// client (config_wire.py).
#include <string>

#include "dvrip/src/auth/tests/LoginFixture.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace LoginTest {
namespace vl_test_TalkVehicleWireTest {

class TalkVehicleWireTest : public LoginFixture {
protected:
    void scenario(const std::string& name)
    {
        std::string cmd = "python3 '" VL_SOURCE_DIR "/dvrip/src/config/tests/config_wire.py' " +
                          std::to_string(m_port) + " '" + kUser + "' '" + kPassword + "' " + name + " 2>&1";
        int rc = 0;
        std::string out = CoreTest::shell(cmd, &rc);
        EXPECT_EQ(rc, 0) << cmd << "\n" << out;
    }
};

TEST_F(TalkVehicleWireTest, VehicleGeneralFromTheStoredTables)
{
    Options options;
    options.tables["AutoMaintain"] = ConfigTest::parseJson(R"({"AutoStartUpDay": 7, "AutoStartUpHour": 8,
        "AutoStartUpMinute": 30, "AutoShutdownDay": -1, "AutoShutdownHour": 23, "AutoShutdownMinute": 30,
        "AutoShutDelay": 5})");
    options.tables["StorageNotExist"] = ConfigTest::parseJson(R"({"Enable": true, "EventHandler": {"Reboot": false}})");
    start(options);
    scenario("vehicle");
}

TEST_F(TalkVehicleWireTest, TalkbackAndWifiFailWithoutTheirComponents)
{
    Options options;
    options.tables["Talkback"] = ConfigTest::parseJson(R"([{"Compression": "AMR", "Mode": 4}])");
    options.tables["Mobile"] = ConfigTest::parseJson(R"({"SMSActivation": {"Enable": true, "Senders": ["+4930123"]}})");
    start(options);
    scenario("talk");
}

}  // namespace
}  // namespace LoginTest
}  // namespace DVRIP
}  // namespace Zolva
