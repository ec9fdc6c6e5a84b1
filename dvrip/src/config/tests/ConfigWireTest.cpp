// The configuration commands on the real DVRIP service with the real login,
// spoken to by an independent Python client (config_wire.py).
#include <string>

#include "dvrip/src/auth/tests/LoginFixture.h"

namespace Zolva {
namespace DVRIP {
namespace LoginTest {
namespace {

class ConfigWireTest : public LoginFixture {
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

TEST_F(ConfigWireTest, UnservedTypesAndSilentCommands)
{
    start();
    scenario("unserved");
}

}  // namespace
}  // namespace LoginTest
}  // namespace DVRIP
}  // namespace Zolva
