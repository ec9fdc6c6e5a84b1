// The session user's login: the component error of a refusal decides the
// reply code, whatever the thread's last error was before.
#include <gtest/gtest.h>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/LoginDigest.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/auth/SessionLogin.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "infra/component/Component.h"
#include "infra/infra3/Error.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_SessionLoginTest {

TEST(SessionLogin, RefusalsCarryTheirOwnErrorAndSuccessHoldsTheUser)
{
    CoreTest::TempWorkDir dir;
    CoreTest::initLocalDevice(dir, 1);
    Json::Value tables(Json::objectValue);
    tables["Service"]["Name"] = "admin";
    tables["Service"]["Password"] = Manager::scramblePassword("pa55word");
    dir.write("config1", Utils::jsonWriteStyled(tables));
    ASSERT_TRUE(LocalTest::loadDeviceConfig(dir.path));

    struct Case {
        const char* user;
        const char* password;
        const char* type;
        bool ok;
        int32_t error;
    } cases[] = {
        {"admin", "wrong", "Plain", false, 0x10030007},
        {"nobody", "pa55word", "Plain", false, 0x10030006},
        {"admin", "short", "Default", false, 0x10030007},  // fewer than 32 digest characters
        {"admin", "pa55word", "Other", false, CUserHelper::loginRunning},
        {"admin", "pa55word", "Plain", true, 0},
    };
    for (const Case& c : cases) {
        CUserHelper helper;
        int id = 12345;
        EXPECT_FALSE(helper.getSessionID(id));
        EXPECT_EQ(id, 12345);
        // A stale error of earlier work on this thread.
        Infra::setLastError(0x1003000B);
        int userId = 0;
        EXPECT_EQ(loginSessionUser(helper, c.user, c.password, "DVRIP", "127.0.0.1", userId, c.type), c.ok)
            << c.user << " " << c.type;
        EXPECT_EQ(helper.getLastError(), c.error) << c.user << " " << c.type;
        EXPECT_EQ(helper.hasUser(), c.ok);
        if (c.ok) {
            EXPECT_TRUE(helper.getSessionID(id));
            EXPECT_EQ(id, userId);
            std::string address;
            EXPECT_TRUE(helper.getClientAddress(address));
            EXPECT_EQ(address, "127.0.0.1");
        } else {
            EXPECT_EQ(userId, -1);
        }
    }

    // The digest form: characters 0..31 for this device's encryption mode.
    CUserHelper helper;
    helper.setRandom("4242");
    std::string digest = Manager::computeLoginDigest("admin", "4242", "pa55word");
    int userId = 0;
    EXPECT_TRUE(loginSessionUser(helper, "admin", digest + std::string(32, '0'), "DVRIP", "127.0.0.1", userId,
                                 "Default"));
    EXPECT_EQ(helper.getPassword(), digest);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
