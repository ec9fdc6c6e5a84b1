// Emergency-record settings, SIP items and backup items on the real DVRIP
// service with the real login and configuration store, spoken to by an
// independent Python client (pull_sip_wire.py).
#include <string>

#include "dvrip/src/auth/tests/LoginFixture.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace LoginTest {
namespace vl_test_PullSipWireTest {

using ConfigTest::parseJson;

class PullSipWireTest : public LoginFixture {
protected:
    void SetUp() override
    {
        Options options;
        options.tables["EmergencyRecordForPull"] =
            parseJson(R"({"00:1a:2b:3c:4d:5e": {"Enable": true, "MaxTime": 90}})");
        options.tables["SIP"] = parseJson(R"({"UnregisterOnReboot": false, "AccoutName": "lobby",
            "SIPServer": "192.168.7.1", "OutboundProxy": "192.168.7.2", "UserID": "2001", "AuthID": "lobby",
            "AuthPassword": "secret", "STUNServer": "stun.example.org", "RegExpiration": 600,
            "LocalSIPPort": 5060, "LocalRTPPort": 40000})");
        options.tables["BackupCompact"]["Format"] = "avi";
        start(options);
    }
    void scenario(const std::string& name)
    {
        std::string cmd = "python3 '" VL_SOURCE_DIR "/dvrip/src/config/tests/pull_sip_wire.py' " +
                          std::to_string(m_port) + " '" + kUser + "' '" + kPassword + "' " + name;
        int rc = 0;
        std::string out = CoreTest::shell(cmd, &rc);
        EXPECT_EQ(rc, 0) << cmd << "\n" << out;
    }
};

TEST_F(PullSipWireTest, EmergencyRecordOfAPreparedClient)
{
    scenario("pull");
}

TEST_F(PullSipWireTest, SipTranscripts)
{
    scenario("sip");
}

TEST_F(PullSipWireTest, BackupItemsWithoutBackupComponents)
{
    scenario("backup");
}

}  // namespace
}  // namespace LoginTest
}  // namespace DVRIP
}  // namespace Zolva
