// The "HolidaySchedule" processor: its calendar rules against Python's
// calendar module, the month masks of holiday ranges, and the schedule of
// both stored holiday forms.
#include <climits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <json/writer.h>

#include "app/local/ILocales.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgAgendaProcessor.h"
#include "dvrip/src/compact/tests/F5TestSupport.h"
#include "tests/support/TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_CfgAgendaProcessorTest {

TEST(AgendaCalendar, AgreesWithPythonOver1900To2100)
{
    int rc = -1;
    std::string out =
        TestSupport::runCommand("python3 '" VL_SOURCE_DIR "/dvrip/src/compact/tests/calendar_reference.py'", &rc);
    ASSERT_EQ(rc, 0) << out;
    std::istringstream lines(out);
    std::string line;
    int months = 0;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        int year, month, first, days;
        f >> year >> month >> first >> days;
        SCOPED_TRACE(line);
        ASSERT_EQ(daysInMonth(year, month), days);
        for (int d = 1; d <= days; ++d)
            ASSERT_EQ(dayOfWeek(year, month, d), (first + d - 1) % 7) << d;
        for (int weekday = 0; weekday < 7; ++weekday) {
            int firstDay, lastDay;
            f >> firstDay >> lastDay;
            for (int week = 1; week <= 5; ++week)
                ASSERT_EQ(weekDayToMonthDay(year, month, week, weekday), firstDay + 7 * (week - 1)) << week;
            ASSERT_EQ(weekDayToMonthDay(year, month, -1, weekday), lastDay) << weekday;
        }
        ++months;
    }
    EXPECT_EQ(months, 201 * 12);
    EXPECT_EQ(weekDayToMonthDay(2017, 5, 0, 9), 9);
    EXPECT_EQ(daysInMonth(2017, 13), 30);
}

// {"Enable":true,"BeginDay":{...},"EndDay":{...}} from two "Y M W D" texts.
Json::Value holiday(const char* begin, const char* end, bool enable = true)
{
    Json::Value entry;
    entry["Enable"] = enable;
    const char* keys[] = {"Year", "Month", "Week", "Day"};
    for (int side = 0; side < 2; ++side) {
        std::istringstream in(side == 0 ? begin : end);
        Json::Value& day = entry[side == 0 ? "BeginDay" : "EndDay"];
        for (const char* key : keys) {
            long long v;
            if (in >> v)
                day[key] = static_cast<Json::Int64>(v);
        }
    }
    return entry;
}

TEST(AgendaMasks, RangesSetTheirDaysAndRefusedOnesNothing)
{
    struct Case {
        Json::Value entry;
        int month;  // the mask that is set (0 based); -1: none
        uint32_t mask;
        uint32_t next;  // the following month's mask
    } cases[] = {
        {holiday("2017 10 0 1", "2017 10 0 7"), 9, 127, 0},
        {holiday("2017 2 0 27", "2017 3 0 2"), 1, (1u << 26) | (1u << 27), 3},
        {holiday("2017 5 2 0", "2017 5 2 0"), 4, 1u << 13, 0},      // second Sunday, once
        {holiday("2017 5 -1 1", "2017 5 -1 1"), 4, 1u << 28, 0},    // last Monday
        {holiday("2016 2 0 29", "2016 2 0 29"), 1, 1u << 28, 0},    // leap day
        {holiday("2017 12 0 30", "2018 1 0 2"), -1, 0, 0},          // into the next year
        {holiday("2017 2 0 29", "2017 3 0 1"), -1, 0, 0},           // no such day
        {holiday("2017 5 0 9", "2017 5 0 8"), -1, 0, 0},
        {holiday("2017 13 0 1", "2017 13 0 2"), -1, 0, 0},
        {holiday("2017 5 6 0", "2017 5 6 0"), -1, 0, 0},            // a sixth Sunday
        {holiday("2017 5 0 1", "2017 5 0 2", false), -1, 0, 0},
        {holiday("2017 5 0 1", "2017 5 0"), -1, 0, 0},              // end without "Day"
        {holiday("-2147483648 5 0 1", "2017 5 0 2"), -1, 0, 0},
        {holiday("2017 5 -2147483648 1", "2017 5 0 2"), -1, 0, 0},
        {holiday("2017 5 1000000000 1", "2017 5 0 2"), -1, 0, 0},
        {holiday("2017 5 0 1", "2017 1000000000 0 2"), -1, 0, 0},
        {holiday("2017 5 0 -1000000000", "2017 5 0 2"), -1, 0, 0},
        {holiday("2017 5 0 1", "2017 5 0 4294967296"), -1, 0, 0},
        {holiday("2017 5 -1000000 -1000000", "2017 5 1000000 1000000"), -1, 0, 0},
    };
    for (const Case& c : cases) {
        Json::Value list(Json::arrayValue);
        list.append(c.entry);
        uint32_t masks[12];
        ASSERT_TRUE(CfgAgendaProcessor::holidayToMsk(masks, list)) << c.entry;
        for (int m = 0; m < 12; ++m) {
            uint32_t expected = m == c.month ? c.mask : (c.month >= 0 && m == c.month + 1) ? c.next : 0;
            EXPECT_EQ(masks[m], expected) << c.entry << " month " << m;
        }
    }
    // A whole leap year, measured in its own year.
    Json::Value year(Json::arrayValue);
    year.append(holiday("2016 1 0 1", "2016 12 0 31"));
    uint32_t masks[12];
    ASSERT_TRUE(CfgAgendaProcessor::holidayToMsk(masks, year));
    const int lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ(masks[m], (1u << lengths[m]) - 1) << m;

    // Entries add up; a refused one leaves the others; a list is needed.
    Json::Value two(Json::arrayValue);
    two.append(holiday("2017 12 0 30", "2018 1 0 2"));
    two.append(holiday("2017 1 0 1", "2017 1 0 1"));
    two.append(holiday("2017 1 0 3", "2017 1 0 3"));
    ASSERT_TRUE(CfgAgendaProcessor::holidayToMsk(masks, two));
    EXPECT_EQ(masks[0], 5u);
    EXPECT_TRUE(CfgAgendaProcessor::holidayToMsk(masks, Json::Value()));
    Json::Value object(Json::objectValue);
    object["Enable"] = true;
    EXPECT_FALSE(CfgAgendaProcessor::holidayToMsk(masks, object));
}

class FakeLocales : public DVRIPTest::TFake<Manager::ILocales> {
public:
    bool getCaps(Json::Value& out) override
    {
        out = caps;
        return answers;
    }
    Json::Value caps;
    bool answers = true;
};

class CfgAgendaProcessorTest : public DVRIPTest::F5Fixture {
protected:
    void SetUp() override
    {
        F5Fixture::SetUp();
        recordSubmissions().tables["Record"] =
            parse(R"([{"TimeSection":[["1 00:00:00-24:00:00"],["0 x"]]},{"TimeSection":"none"}])");
    }
    void withLocales(const char* holidayType)
    {
        m_locales.caps = Json::Value();
        if (holidayType != nullptr)
            m_locales.caps["HolidayType"] = holidayType;
        if (!m_localesFactory)
            m_localesFactory = std::make_unique<DVRIPTest::TFakeFactory<Manager::ILocales>>(&m_locales);
    }

    CfgAgendaProcessor m_processor{1};
    FakeLocales m_locales;
    std::unique_ptr<DVRIPTest::TFakeFactory<Manager::ILocales>> m_localesFactory;
};

TEST_F(CfgAgendaProcessorTest, HolidayTypeChoosesTheStoredForm)
{
    const Json::Value masks = parse("[1,2,3,4,5,6,7,8,9,10,11,12]");
    Json::Value first;
    first["Enable"] = false;
    first["MonthMask"] = masks;
    Json::Value second(Json::arrayValue);
    second.append(holiday("2017 10 0 1", "2017 10 0 7"));

    struct Case {
        const char* holidayType;  // null: capabilities without it
        const Json::Value& holiday;
        const char* expected;     // channel 2's time sections are unusable
    } cases[] = {
        {"1st", first, R"([{"Chn":1,"En":false,"MonthSchedule":[1,2,3,4,5,6,7,8,9,10,11,12],
                            "TimeSectionGroup":["1 00:00:00-24:00:00"]}])"},
        {nullptr, first, R"([{"Chn":1,"En":false,"MonthSchedule":[1,2,3,4,5,6,7,8,9,10,11,12],
                             "TimeSectionGroup":["1 00:00:00-24:00:00"]}])"},
        {"2nd", second, R"([{"Chn":1,"En":true,"MonthSchedule":[0,0,0,0,0,0,0,0,0,127,0,0],
                             "TimeSectionGroup":["1 00:00:00-24:00:00"]}])"},
    };
    for (const Case& c : cases) {
        withLocales(c.holidayType);
        m_config.tables["Holiday"] = c.holiday;
        Json::Value table;
        ASSERT_EQ(m_processor.Cfg2Table(table, 1, 1), 1) << c.expected;
        EXPECT_EQ(text(table), text(parse(c.expected)));
    }
    m_locales.answers = false;  // no capabilities: the first form
    m_config.tables["Holiday"] = first;
    Json::Value table;
    EXPECT_EQ(m_processor.Cfg2Table(table, 0, 1), 1);
    EXPECT_EQ(table[0]["MonthSchedule"], masks);

    Json::Value write = table;
    EXPECT_EQ(m_processor.Table2Cfg(write, 0, 1), 0);
    EXPECT_TRUE(m_config.submissions.empty());
}

TEST_F(CfgAgendaProcessorTest, UnusableTablesFailTheRead)
{
    withLocales("1st");
    Json::Value shortMask;
    shortMask["Enable"] = true;
    shortMask["MonthMask"] = parse("[1,2,3,4,5,6,7,8,9,10,11]");
    m_config.tables["Holiday"] = shortMask;
    Json::Value table;
    EXPECT_EQ(m_processor.Cfg2Table(table, 0, 1), 0) << "eleven months";

    shortMask["MonthMask"].append(12);
    m_config.tables["Holiday"] = shortMask;
    m_config.tables["Record"] = parse(R"([{"TimeSection":[]}])");
    EXPECT_EQ(m_processor.Cfg2Table(table, 0, 1), 0) << "a record shorter than the channels";
    m_config.tables.erase("Record");
    EXPECT_EQ(m_processor.Cfg2Table(table, 0, 1), 0) << "no record";

    m_localesFactory.reset();
    m_config.tables["Record"] = parse(R"([{"TimeSection":[]},{"TimeSection":[]}])");
    EXPECT_EQ(m_processor.Cfg2Table(table, 0, 1), 0) << "no locales component";
    EXPECT_TRUE(table.isNull()) << "nothing is written before a failure";
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
