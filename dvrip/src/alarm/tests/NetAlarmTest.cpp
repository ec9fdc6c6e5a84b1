#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/local/ILocales.h"
#include "app/local/IAlarm.h"
#include "dvrip/src/alarm/NetAlarm.h"
#include "dvrip/src/tests/DeviceFixture.h"
#include "dvrip/src/tests/FakeAlarm.h"
#include "dvrip/src/tests/FakeEventManager.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_NetAlarmTest {

using DVRIPTest::CFakeAlarm;
using DVRIPTest::FakeEventManager;
using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;

Infra::CTime g_now;
Infra::CTime testClock()
{
    return g_now;
}

class FakeLocales : public TFake<Manager::ILocales> {
public:
    bool isHoliday(const Infra::CTime&) override { return holiday; }
    bool holiday = false;
};

// Seven week-day rows; `today` (Monday, 2024-06-03) gets the sections given.
Json::Value week(const std::vector<std::string>& monday, int rows = 7)
{
    Json::Value sections(Json::arrayValue);
    for (int d = 0; d < rows; ++d) {
        Json::Value row(Json::arrayValue);
        for (int s = 0; s < 6; ++s) {
            row.append(d == 1 && s < static_cast<int>(monday.size()) ? monday[s] : std::string("0 00:00:00-24:00:00"));
        }
        sections.append(row);
    }
    return sections;
}

class NetAlarmTest : public DVRIPTest::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        m_alarmFactory = new TFakeFactory<Comm::IAlarm>(&m_alarm);
        m_eventFactory = new TFakeFactory<Manager::IEventManager>(&m_events);
        at(10, 0, 0);
    }
    void TearDown() override
    {
        delete m_eventFactory;
        delete m_alarmFactory;
    }
    static void at(int h, int m, int s, int day = 3) { g_now = Infra::CTime(2024, 6, day, h, m, s); }

    // "NetAlarm" with input `input` enabled and the given sections.
    void configure(int input, const Json::Value& sections, bool enable = true)
    {
        Json::Value table(Json::arrayValue);
        for (int i = 0; i <= input; ++i) {
            Json::Value entry;
            entry["Enable"] = i == input ? enable : false;
            entry["EventHandler"]["TimeSection"] = sections;
            entry["EventHandler"]["MessageEnable"] = true;
            table.append(entry);
        }
        ASSERT_TRUE(setTable("NetAlarm", table));
    }
    void setInput(CNetAlarm& alarm, int input, uint8_t state)
    {
        std::vector<uint8_t> states(static_cast<size_t>(input) + 1, 9);
        states[static_cast<size_t>(input)] = state;
        alarm.setAlarmState(states.data(), static_cast<uint32_t>(states.size()));
    }
    // Notifications of one tick as "start 2" / "stop 2".
    std::vector<std::string> tick(CNetAlarm& alarm)
    {
        alarm.dealEvent();
        std::vector<std::string> out;
        for (const FakeEventManager::Note& n : m_events.takeNotes()) {
            EXPECT_EQ(n.code, "AlarmNet");
            EXPECT_TRUE(n.data["MessageEnable"].asBool());
            out.push_back(std::string(n.action == 0 ? "start " : n.action == 1 ? "stop " : "? ") +
                          std::to_string(n.index));
        }
        return out;
    }

    using Notes = std::vector<std::string>;
    CFakeAlarm m_alarm{8};
    FakeEventManager m_events;
    TFakeFactory<Comm::IAlarm>* m_alarmFactory = nullptr;
    TFakeFactory<Manager::IEventManager>* m_eventFactory = nullptr;
};

TEST_F(NetAlarmTest, InputFollowsItsScheduleDayAfterDay)
{
    configure(2, week({"1 08:00:00-18:00:00"}));
    CNetAlarm alarm;
    alarm.setClock(&testClock);
    ASSERT_EQ(alarm.inputCount(), 8u);
    EXPECT_EQ(tick(alarm), Notes{});
    setInput(alarm, 2, 1);
    EXPECT_EQ(tick(alarm), Notes{"start 2"});
    EXPECT_EQ(tick(alarm), Notes{});
    at(17, 59, 59);
    EXPECT_EQ(tick(alarm), Notes{});
    at(18, 0, 0);
    EXPECT_EQ(tick(alarm), Notes{"stop 2"});
    EXPECT_EQ(tick(alarm), Notes{});
    at(8, 0, 0, 4); // Tuesday: no section
    EXPECT_EQ(tick(alarm), Notes{});
    at(7, 59, 59, 10); // next Monday
    EXPECT_EQ(tick(alarm), Notes{});
    at(8, 0, 0, 10);
    EXPECT_EQ(tick(alarm), Notes{"start 2"});
    setInput(alarm, 2, 0);
    EXPECT_EQ(tick(alarm), Notes{"stop 2"});
    EXPECT_EQ(tick(alarm), Notes{});
}

TEST_F(NetAlarmTest, SwitchedOnOutsideItsScheduleStopsThenStarts)
{
    configure(1, week({"1 12:00:00-13:00:00"}));
    CNetAlarm alarm;
    alarm.setClock(&testClock);
    setInput(alarm, 1, 1);
    EXPECT_EQ(tick(alarm), Notes{});
    EXPECT_EQ(tick(alarm), Notes{"stop 1"});
    EXPECT_EQ(tick(alarm), Notes{});
    at(12, 0, 0);
    EXPECT_EQ(tick(alarm), Notes{"start 1"});
    EXPECT_EQ(tick(alarm), Notes{});
}

// An input reported stopped outside its schedule and then switched off must
// not be started again when the schedule resumes, nor started twice when it
// is switched on again.
TEST_F(NetAlarmTest, SwitchedOffWhileOutOfScheduleNeverStartsTwice)
{
    configure(1, week({"1 12:00:00-13:00:00"}));
    CNetAlarm alarm;
    alarm.setClock(&testClock);
    setInput(alarm, 1, 1);
    tick(alarm);
    EXPECT_EQ(tick(alarm), Notes{"stop 1"});
    at(12, 0, 0);
    setInput(alarm, 1, 0); // off in the same second the schedule resumes
    EXPECT_EQ(tick(alarm), Notes{});
    EXPECT_EQ(tick(alarm), Notes{});
    setInput(alarm, 1, 1);
    EXPECT_EQ(tick(alarm), Notes{"start 1"});
    EXPECT_EQ(tick(alarm), Notes{});
    EXPECT_EQ(tick(alarm), Notes{});
}

TEST_F(NetAlarmTest, SectionTable)
{
    struct Case {
        const char* section;
        int h, m, s;
        bool inside;
    } cases[] = {
        {"1 00:00:00-24:00:00", 23, 59, 59, true},
        {"1 08:00:00-18:00:00", 8, 0, 0, true},
        {"1 08:00:00-18:00:00", 18, 0, 0, false},
        {"0 00:00:00-24:00:00", 12, 0, 0, false},
        {"1 garbage", 12, 0, 0, false},
        {"2 10:30:00-10:30:01", 10, 30, 0, true},
    };
    CNetAlarm alarm;
    alarm.setClock(&testClock);
    for (const Case& c : cases) {
        at(c.h, c.m, c.s);
        EXPECT_EQ(alarm.isInTimeSection(week({c.section})), c.inside) << c.section;
    }
    at(12, 0, 0);
    // A later section of the day may match; a missing row never does.
    EXPECT_TRUE(alarm.isInTimeSection(week({"0 00:00:00-24:00:00", "1 11:00:00-12:00:01"})));
    Json::Value twoRows = week({"1 00:00:00-24:00:00"}, 2);
    at(12, 0, 0, 4); // Tuesday, row 2 missing
    EXPECT_FALSE(alarm.isInTimeSection(twoRows));
    EXPECT_FALSE(alarm.isInTimeSection(Json::Value("text")));
}

// The eighth row applies on holidays only, and only when the table has it.
TEST_F(NetAlarmTest, HolidayRow)
{
    FakeLocales locales;
    TFakeFactory<Manager::ILocales> localesFactory(&locales);
    CNetAlarm alarm;
    alarm.setClock(&testClock);
    Json::Value sections = week({"1 00:00:00-24:00:00"}, 8);
    Json::Value holiday(Json::arrayValue);
    holiday.append("0 00:00:00-24:00:00");
    sections[7] = holiday;
    EXPECT_TRUE(alarm.isInTimeSection(sections));
    locales.holiday = true;
    EXPECT_FALSE(alarm.isInTimeSection(sections));
    EXPECT_TRUE(alarm.isInTimeSection(week({"1 00:00:00-24:00:00"}, 7)));
}

TEST_F(NetAlarmTest, StatesAndActiveInputs)
{
    Json::Value table(Json::arrayValue);
    for (int i = 0; i < 4; ++i) {
        Json::Value entry;
        entry["Enable"] = i != 2;
        entry["EventHandler"]["TimeSection"] = week({i == 3 ? "1 11:00:00-12:00:00" : "1 00:00:00-24:00:00"});
        table.append(entry);
    }
    ASSERT_TRUE(setTable("NetAlarm", table));
    m_alarm.inputs = 3;
    CNetAlarm alarm;
    alarm.setClock(&testClock);
    const uint8_t states[] = {1, 2, 1, 1, 1};
    alarm.setAlarmState(states, 5); // input 3 and 4 are beyond the count
    Json::Value list(Json::arrayValue);
    alarm.getActiveInputs(list);
    ASSERT_EQ(list.size(), 1u); // input 2 is disabled
    EXPECT_EQ(list[0].asInt(), 0);
    const uint8_t more[] = {2, 1, 0};
    alarm.setAlarmState(more, 3); // 2 leaves input 0 alone
    list = Json::Value(Json::arrayValue);
    alarm.getActiveInputs(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].asInt(), 1);

    // A configuration change is followed.
    table[0]["Enable"] = false;
    ASSERT_TRUE(setTable("NetAlarm", table));
    list = Json::Value(Json::arrayValue);
    alarm.getActiveInputs(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].asInt(), 1);
}

// Without an alarm component there are no inputs: nothing changes and no
// event is sent.
TEST_F(NetAlarmTest, NoAlarmComponentNoInputs)
{
    delete m_alarmFactory;
    m_alarmFactory = nullptr;
    configure(0, week({"1 00:00:00-24:00:00"}));
    CNetAlarm alarm;
    alarm.setClock(&testClock);
    EXPECT_EQ(alarm.inputCount(), 0u);
    const uint8_t on[] = {1, 1};
    alarm.setAlarmState(on, 2);
    Json::Value list(Json::arrayValue);
    alarm.getActiveInputs(list);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(tick(alarm), Notes{});
}

// More inputs than the bit sets hold are cut to 256.
TEST_F(NetAlarmTest, InputCountIsCapped)
{
    m_alarm.inputs = 1000;
    CNetAlarm alarm;
    EXPECT_EQ(alarm.inputCount(), 256u);
}

// The process object's timer ticks on its own.
TEST_F(NetAlarmTest, ProcessObjectTicks)
{
    configure(0, week({"1 00:00:00-24:00:00", "1 00:00:00-24:00:00"}));
    CNetAlarm* alarm = CNetAlarm::instance();
    alarm->setClock(&testClock);
    const uint8_t on[] = {1};
    alarm->setAlarmState(on, 1);
    ASSERT_TRUE(DVRIPTest::waitFor([&] {
        Infra::CGuard guard(m_events.lock);
        return !m_events.notes.empty();
    }));
    alarm->stopTimer();
    EXPECT_EQ(m_events.takeNotes()[0].action, 0);
}

} // namespace
} // namespace DVRIP
} // namespace Zolva
