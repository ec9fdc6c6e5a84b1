// The local alarm set compact over "Alarm" and "AlarmOut", with the alarm
// component's counts.
#include <gtest/gtest.h>

#include <cstring>

#include "app/local/IAlarm.h"
#include "dvrip/src/compact/LocalAlarmSetCompact.h"
#include "dvrip/src/compact/tests/DeviceCompactTestSupport.h"
#include "dvrip/src/tests/FakeAlarm.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_LocalAlarmSetCompactTest {

class LocalAlarmFixture : public DVRIPTest::DeviceCompactFixture {
protected:
    void withAlarm(int inputs, int outputs)
    {
        m_alarm.inputs = inputs;
        m_alarm.outputs = outputs;
        m_alarmFactory = std::make_unique<DVRIPTest::TFakeFactory<Comm::IAlarm>>(&m_alarm);
    }
    // The handler's array: 20 bytes of 2, the first ones given.
    static std::vector<uint8_t> states(std::initializer_list<uint8_t> first = {})
    {
        std::vector<uint8_t> s(20, 2);
        std::copy(first.begin(), first.end(), s.begin());
        return s;
    }

    // The entries offered to an operation, which it turns into the entries
    // it handled.
    int32_t& offered(int32_t n)
    {
        m_count = n;
        return m_count;
    }

    int32_t m_count = 0;
    CLocalAlarmSetCompact m_compact;
    DVRIPTest::CFakeAlarm m_alarm;
    std::unique_ptr<DVRIPTest::TFakeFactory<Comm::IAlarm>> m_alarmFactory;
};

TEST_F(LocalAlarmFixture, WithoutAlarmComponentEverythingFails)
{
    std::vector<uint8_t> s = states();
    uint8_t has = 9;
    EXPECT_FALSE(m_compact.getAlarmInEnable(s.data(), offered(20)));
    EXPECT_FALSE(m_compact.getAlarmOutState(s.data(), offered(20), has));
    EXPECT_FALSE(m_compact.setAlarmOutMode(s.data(), offered(20)));
    EXPECT_EQ(has, 9);
    EXPECT_EQ(s, states());
    EXPECT_TRUE(m_config.submissions.empty());
}

TEST_F(LocalAlarmFixture, InputsUpToTheSmallerCount)
{
    withAlarm(4, 0);
    m_config.tables["Alarm"] = parse(R"([{"Enable":true},{"Enable":false},{"Enable":true}])");
    std::vector<uint8_t> s = states();
    EXPECT_TRUE(m_compact.getAlarmInEnable(s.data(), offered(20)));
    EXPECT_EQ(m_count, 4);
    // The fourth input has no entry: false; the rest keeps the handler's 2.
    EXPECT_EQ(s, states({1, 0, 1, 0}));
    s = states();
    EXPECT_TRUE(m_compact.getAlarmInEnable(s.data(), offered(2)));
    EXPECT_EQ(m_count, 2);
    EXPECT_EQ(s, states({1, 0}));

    std::vector<uint8_t> set = states({0, 1, 7, 1});
    EXPECT_TRUE(m_compact.setAlarmInEnable(set.data(), offered(20)));
    EXPECT_EQ(submitted("Alarm"), R"([{"Enable":false},{"Enable":true},{"Enable":false},{"Enable":true}])");
    EXPECT_NE(m_config.submissions[0].caller, Manager::IConfigManager::localCaller);

    // A table of another shape is refused.
    m_config.tables["Alarm"] = parse(R"({"Enable":true})");
    EXPECT_FALSE(m_compact.getAlarmInEnable(s.data(), offered(20)));
}

TEST_F(LocalAlarmFixture, OutputStatesAndModes)
{
    withAlarm(0, 4);
    m_config.tables["AlarmOut"] = parse(R"([{"Mode":0},{"Mode":2},{"Mode":1},{"Mode":5}])");
    std::vector<uint8_t> s = states();
    uint8_t has = 9;
    EXPECT_TRUE(m_compact.getAlarmOutState(s.data(), offered(20), has));
    EXPECT_EQ(has, 1);
    EXPECT_EQ(s, states({0, 0, 1, 0}));

    // Stored modes 0 and 1 swap on the wire; 5 leaves the caller's byte.
    s = states();
    EXPECT_TRUE(m_compact.getAlarmOutMode(s.data(), offered(20)));
    EXPECT_EQ(s, states({1, 2, 0, 2}));

    std::vector<uint8_t> on = states({1, 0});
    EXPECT_TRUE(m_compact.setAlarmOutState(on.data(), offered(20)));
    EXPECT_EQ(submitted("AlarmOut"), R"([{"Mode":1},{"Mode":2},{"Mode":1},{"Mode":5}])");

    m_config.submissions.clear();
    std::vector<uint8_t> modes = states({0, 1, 2, 3});
    EXPECT_TRUE(m_compact.setAlarmOutMode(modes.data(), offered(20)));
    EXPECT_EQ(submitted("AlarmOut"), R"([{"Mode":1},{"Mode":0},{"Mode":2},{"Mode":5}])");
}

TEST_F(LocalAlarmFixture, NoOutputs)
{
    withAlarm(2, 0);
    std::vector<uint8_t> s = states();
    uint8_t has = 9;
    EXPECT_TRUE(m_compact.getAlarmOutState(s.data(), offered(20), has));
    EXPECT_EQ(has, 0);
    EXPECT_EQ(s, states());
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
