// Transitions of the application event centre and what it forwards.
#include <gtest/gtest.h>

#include <vector>

#include <json/value.h>

#include "dvrip/src/alarm/AppEventCenter.h"
#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/tests/CoreTestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_AppEventCenterTest {

struct Seen {
    int code, channel, action;
    bool hasData;
};

std::vector<Seen>& seen()
{
    static std::vector<Seen> s;
    return s;
}

void record(int code, int channel, int action, int, const Json::Value* data)
{
    seen().push_back({code, channel, action, data != nullptr});
}

TEST(AppEventCenter, TransitionsAndForwarding)
{
    CAppEventCenter* center = CAppEventCenter::instance();
    CAppEventCenter::Proc proc(&record);
    ASSERT_TRUE(center->attach(proc));
    EXPECT_FALSE(center->attach(proc));  // once only

    // start, start, stop, stop: the first start and the first stop fire.
    center->onEvent("VideoMotion", 2, 0, nullptr, nullptr);
    EXPECT_EQ(center->getEventState(2, 2), 1);
    center->onEvent("VideoMotion", 2, 0, nullptr, nullptr);
    center->onEvent("VideoMotion", 2, 1, nullptr, nullptr);
    center->onEvent("VideoMotion", 2, 1, nullptr, nullptr);
    EXPECT_EQ(center->getEventState(2, 2), 0);
    ASSERT_EQ(seen().size(), 2u);
    EXPECT_EQ(seen()[0].action, 0);
    EXPECT_EQ(seen()[1].action, 1);

    // A pulse fires each time and leaves the state.
    seen().clear();
    center->onEvent("AlarmLocal", 0, 4, nullptr, nullptr);
    center->onEvent("AlarmLocal", 0, 4, nullptr, nullptr);
    EXPECT_EQ(seen().size(), 2u);
    EXPECT_EQ(center->getEventState(1, 0), 0);

    // Other actions, unknown names and negative channels change nothing.
    seen().clear();
    center->onEvent("AlarmLocal", 0, 2, nullptr, nullptr);
    center->onEvent("NoSuchEvent", 0, 0, nullptr, nullptr);
    center->onEvent("alarmlocal", 0, 0, nullptr, nullptr);
    center->onEvent("AlarmLocal", -1, 0, nullptr, nullptr);
    EXPECT_TRUE(seen().empty());
    EXPECT_EQ(center->getEventState(1, 0), 0);
    EXPECT_EQ(center->getEventState(99, 7), 0);  // never seen

    // "StorageNotExist" is always channel 0.
    center->onEvent("StorageNotExist", 5, 0, nullptr, nullptr);
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_EQ(seen()[0].channel, 0);
    EXPECT_EQ(center->getEventState(190, 0), 1);
    EXPECT_EQ(center->getEventState(190, 5), 0);

    // Traffic events keep their data with "internalAction".
    center->onEvent("TrafficJam", 3, 0, nullptr, nullptr);
    Json::Value data = center->getEventData(26, 3);
    ASSERT_TRUE(data.isObject());
    EXPECT_EQ(data.size(), 1u);
    EXPECT_EQ(data["internalAction"].asInt(), 1);
    Json::Value more(Json::objectValue);
    more["Lane"] = 2;
    center->onEvent("TrafficJam", 3, 1, nullptr, &more);
    data = center->getEventData(26, 3);
    EXPECT_EQ(data["internalAction"].asInt(), 0);
    EXPECT_EQ(data["Lane"].asInt(), 2);
    // Data of a non-object kind cannot break the store.
    Json::Value list(Json::arrayValue);
    list.append(1);
    center->onEvent("CoilFault", 1, 0, nullptr, &list);
    EXPECT_EQ(center->getEventData(25, 1)["internalAction"].asInt(), 1);
    // Other codes keep no data.
    EXPECT_TRUE(center->getEventData(2, 2).isNull());

    EXPECT_TRUE(center->detach(proc));
    EXPECT_FALSE(center->detach(proc));
    seen().clear();
    center->onEvent("VideoLoss", 1, 0, nullptr, nullptr);
    EXPECT_TRUE(seen().empty());
}

TEST(AppEventCenter, StartWithTheLocalEventManager)
{
    CoreTest::TempWorkDir dir;
    CoreTest::initLocalDevice(dir, 1);
    CAppEventCenter* center = CAppEventCenter::instance();
    center->onEvent("VideoBlind", 0, 0, nullptr, nullptr);
    // start clears the states; the local event manager refuses the
    // subscription, which start does not report.
    EXPECT_TRUE(center->start());
    EXPECT_EQ(center->getEventState(4, 0), 0);
}

TEST(DevInfoHelpers, NeutralAnswersOnThisDevice)
{
    CoreTest::TempWorkDir dir;
    CoreTest::initLocalDevice(dir, 2);
    EXPECT_TRUE(getProductDefinition("Vendor").isNull());
    EXPECT_EQ(getAlarmInCount(), 0);
    EXPECT_EQ(getAlarmOutCount(), 0);
    EXPECT_EQ(getAudioInCount(), 0);
    uint8_t bits[4] = {0x81, 0, 0, 0x10};
    getEventChannels("VideoMotion", bits, sizeof bits);
    EXPECT_EQ(bits[0], 0x81);
    EXPECT_EQ(bits[3], 0x10);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
