// The upgrade command (0xC7) on the real DVRIP service after a real login,
// with an independent Python client: the package reaches the upgrader's
// file, one login session holds the upgrade at a time and frees it by an
// empty end, a time-out or its connection's end, and the upgrader's events
// come back as progress and result.
#include <sys/stat.h>

#include <atomic>

#include <json/value.h>

#include "app/local/IUpgrader.h"
#include "dvrip/src/tests/AdminWireFixture.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "dvrip/src/tests/FakeEventManager.h"
#include "dvrip/src/upgrade/CmdsSysUpdate.h"

namespace Zolva {
namespace DVRIP {
namespace AdminTest {
namespace vl_test_SysUpdateWireTest {

class FakeUpgrader : public DVRIPTest::TFake<Manager::IUpgrader> {
public:
    bool prepare() override { return true; }
    bool appendBuffer(const void*, unsigned int length) override
    {
        appended += length;
        return true;
    }
    bool cancel() override
    {
        ++cancels;
        return true;
    }
    bool execute(int) override
    {
        ++executes;
        return true;
    }
    std::atomic<unsigned> appended{0};
    std::atomic<int> cancels{0};
    std::atomic<int> executes{0};
};

using SysUpdateWireTest = AdminWireFixture;

TEST_F(SysUpdateWireTest, PackageReachesTheUpgradeFile)
{
    start();
    ASSERT_EQ(::mkdir((m_dir.path + "/Upgrade").c_str(), 0755), 0);
    runAdmin("upgrade_file");
}

TEST_F(SysUpdateWireTest, OneSessionHoldsTheUpgradeUntilItEndsOrLeaves)
{
    start();
    FakeUpgrader upgrader;
    DVRIPTest::TFakeFactory<Manager::IUpgrader> factory(&upgrader);
    runAdmin("upgrade_lock");
    // The empty end and the holder's departure both cancelled.
    EXPECT_GE(upgrader.cancels.load(), 2);
    EXPECT_EQ(upgrader.executes.load(), 0);
}

TEST_F(SysUpdateWireTest, SilenceAfterTheStartCancelsAndLaterDataIsRefused)
{
    start();
    FakeUpgrader upgrader;
    DVRIPTest::TFakeFactory<Manager::IUpgrader> factory(&upgrader);
    CmdsSysUpdate::setTimeouts(50, 50);
    runAdmin("upgrade_timeout", {{"started", [] {
                                      EXPECT_TRUE(DVRIPTest::waitFor([] { return CmdsSysUpdate::upgraderId() == -1; }));
                                  }}});
    EXPECT_EQ(upgrader.cancels.load(), 1);
    EXPECT_EQ(upgrader.appended.load(), 0u);
    EXPECT_EQ(upgrader.executes.load(), 0);
}

TEST_F(SysUpdateWireTest, UpgradeEventsBecomeProgressAndResult)
{
    start();
    FakeUpgrader upgrader;
    DVRIPTest::TFakeFactory<Manager::IUpgrader> factory(&upgrader);
    DVRIPTest::FakeEventManager events;
    DVRIPTest::TFakeFactory<Manager::IEventManager> eventFactory(&events);
    auto deliver = [&events](const char* state, int progress = -1) {
        Json::Value data;
        data["State"] = state;
        if (progress >= 0)
            data["Progress"] = progress;
        events.deliver("Upgrade", "Upgrade", 0, 0, &data);
    };
    runAdmin("upgrade_events", {{"executed",
                                 [&] {
                                     EXPECT_EQ(upgrader.executes.load(), 1);
                                     deliver("Preparing");
                                     deliver("Upgrading", 37);
                                     deliver("Succeeded");
                                 }},
                                {"again", [&] { deliver("Failed"); }}});
    EXPECT_EQ(upgrader.appended.load(), 7u);
}

}  // namespace
}  // namespace AdminTest
}  // namespace DVRIP
}  // namespace Zolva
