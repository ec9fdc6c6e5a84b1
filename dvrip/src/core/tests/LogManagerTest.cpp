#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IMagicBox.h"
#include "app/local/LocalFactories.h"
#include "app/local/ILog.h"
#include "dvrip/src/core/LogManager.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "dvrip/src/tests/FakeLog.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_LogManagerTest {

using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;

using DVRIPTest::FakeLog;
using DVRIPTest::FakeLogTypesBox;
using FakeBox = FakeLogTypesBox;

class LogManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Component::initComponentFramework();
        Local::initLocalManagerFactories();
    }
    CLogManager::LogInfo task(int type, bool start = false)
    {
        CLogManager::LogInfo t;
        t.type = type;
        t.start = start;
        t.data["User"] = "admin";
        t.data["IP"] = "10.0.0.1";
        return t;
    }
};

// The device's own box names no log types: only the time setting is logged.
TEST_F(LogManagerTest, WithoutCapabilityOnlyTheTimeSettingIsAccepted)
{
    CLogManager manager;
    ASSERT_TRUE(manager.start());
    EXPECT_FALSE(manager.addTask(task(0)));
    EXPECT_FALSE(manager.addTask(task(1, true)));
    EXPECT_FALSE(manager.addTask(task(2, true)));
    EXPECT_FALSE(manager.addTask(task(4)));
    EXPECT_FALSE(manager.addTask(task(-1)));
    EXPECT_TRUE(manager.addTask(task(3)));
    // Without a log component the accepted entry is taken and dropped.
    EXPECT_TRUE(DVRIPTest::waitFor([&] { return manager.pendingTasks() == 0; }));
    EXPECT_TRUE(manager.stop());
}

TEST_F(LogManagerTest, CapabilitySelectsTheKindsAndEntriesReachTheLog)
{
    FakeBox box;
    box.types = Json::Value(Json::arrayValue);
    box.types.append("PlayBack");
    box.types.append(5);
    box.types.append("Unknown");
    TFakeFactory<Manager::IMagicBox> boxFactory(&box);
    FakeLog log;
    TFakeFactory<Manager::ILog> logFactory(&log);

    CLogManager manager;
    ASSERT_TRUE(manager.start());
    EXPECT_TRUE(manager.addTask(task(0)));
    EXPECT_TRUE(manager.addTask(task(1, true)));
    EXPECT_TRUE(manager.addTask(task(1, false)));
    EXPECT_FALSE(manager.addTask(task(2, true)));
    EXPECT_TRUE(manager.addTask(task(3)));
    ASSERT_TRUE(DVRIPTest::waitFor([&] { return log.count() == 4; }));
    EXPECT_EQ(log.names, (std::vector<std::string>{"File.Access", "Data.StartPlay", "Data.StopPlay", "SetCurrentTime"}));
    EXPECT_EQ(log.datas[0]["User"].asString(), "admin");
    EXPECT_EQ(log.flagWords[3], 0);

    // A second start reads the capability again; flags are only ever set.
    box.types = Json::Value(Json::arrayValue);
    box.types.append("BackUp");
    ASSERT_TRUE(manager.start());
    EXPECT_TRUE(manager.addTask(task(2, true)));
    EXPECT_TRUE(manager.addTask(task(0)));
    ASSERT_TRUE(DVRIPTest::waitFor([&] { return log.count() == 6; }));
    EXPECT_EQ(log.names[4], "Data.StartBackup");
    EXPECT_TRUE(manager.stop());
}

// At most 101 entries wait; entries queued while stopped are written after
// the next start, and stop does not wait for the idle minute.
TEST_F(LogManagerTest, QueueLimitAndStopKeepsTheEntries)
{
    FakeLog log;
    TFakeFactory<Manager::ILog> logFactory(&log);
    CLogManager manager;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(manager.addTask(task(3))) << i;
    }
    EXPECT_TRUE(manager.addTask(task(3))); // 100 waiting: accepted
    EXPECT_FALSE(manager.addTask(task(3))); // 101 waiting: refused
    EXPECT_EQ(manager.pendingTasks(), 101u);
    EXPECT_EQ(log.count(), 0u);

    ASSERT_TRUE(manager.start());
    ASSERT_TRUE(DVRIPTest::waitFor([&] { return log.count() == 101; }));
    EXPECT_TRUE(manager.stop());
    EXPECT_TRUE(manager.stop());
    EXPECT_TRUE(manager.addTask(task(3)));
    ::usleep(100000);
    EXPECT_EQ(log.count(), 101u);
    ASSERT_TRUE(manager.start());
    ASSERT_TRUE(DVRIPTest::waitFor([&] { return log.count() == 102; }));
}

// Woken by stop, the thread may be over before stop looks at it: that is
// still a successful stop, every time.
TEST_F(LogManagerTest, StopSucceedsHoweverFastTheThreadEnds)
{
    CLogManager manager;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(manager.start()) << i;
        ASSERT_TRUE(manager.stop()) << i;
        ASSERT_TRUE(manager.stop()) << i;
    }
}

} // namespace
} // namespace DVRIP
} // namespace Zolva
