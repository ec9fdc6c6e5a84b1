// The decoder and TV-wall items of 0xF4 on the real DVRIP service with the
// real login and store, spoken to by an independent Python client
// (tvwall_wire.py).
#include <fstream>
#include <sstream>
#include <string>

#include "dvrip/src/auth/tests/LoginFixture.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace LoginTest {
namespace vl_test_TvWallWireTest {

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TvWallWireTest : public LoginFixture {};

TEST_F(TvWallWireTest, DecoderAndTvWallItemsAnswerAndStoreNothing)
{
    Options options;
    options.tables["MonitorTour"] = ConfigTest::parseJson(R"([
        {"Enable": true, "Interval": 15, "CombinationTour": {
            "Split4": [{"Enable": false, "Combination": [0, 1, 2, 3]}],
            "Split1": [{"Enable": true, "Combination": [5]}]}},
        {"Enable": false}])");
    start(options);
    const std::string before = fileText(m_dir.path + "/config1");
    ASSERT_FALSE(before.empty());
    std::string cmd = "python3 '" VL_SOURCE_DIR "/dvrip/src/config/tests/tvwall_wire.py' " + std::to_string(m_port) +
                      " '" + kUser + "' '" + kPassword + "' 2>&1";
    int rc = 0;
    std::string out = CoreTest::shell(cmd, &rc);
    EXPECT_EQ(rc, 0) << cmd << "\n" << out;
    EXPECT_EQ(fileText(m_dir.path + "/config1"), before);
}

}  // namespace
}  // namespace LoginTest
}  // namespace DVRIP
}  // namespace Zolva
