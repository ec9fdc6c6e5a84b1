// CfgAgendaProcessor: the 0xF5 processor of "HolidaySchedule", read-only.
// A read gives every channel's holiday recording schedule: the channel's
// first recording time section ("Record") with twelve month masks of the
// holidays ("Holiday"). The locales component's "HolidayType" chooses how
// "Holiday" is stored: "1st" as the masks themselves, anything else as a
// list of day ranges given by calendar rules, turned into masks here.
// No state.
#pragma once

#include <cstdint>

#include "dvrip/src/compact/f5compact/f5configs/CfgValueBaseProcessor.h"

namespace Zolva {
namespace DVRIP {

// Calendar rules of the holiday ranges; months count from 1.
// 31, 30, or February's 28/29 (Gregorian); 30 for a month outside 1..12.
int daysInMonth(int year, int month);
// 0 Sunday .. 6 Saturday.
int dayOfWeek(int year, int month, int day);
// The day of the month that (week, day) names: week 0, day itself; week
// 1..5, the week-th weekday `day` (0 Sunday) of the month; week -1, the
// last one. Other values give a day number the caller must judge.
int weekDayToMonthDay(int year, int month, int week, int day);

class CfgAgendaProcessor : public CCfgValueBaseProcessor {
public:
    explicit CfgAgendaProcessor(int type) { setType(type); }

    int Table2Cfg(Json::Value&, int, int) override { return 0; }
    // Element i of table for channel index i, whatever the index asked.
    int Cfg2Table(Json::Value& table, int index, int type) override;
    void CallBack(int ret) override;

    // 0 when the locales component's "HolidayType" is "1st" (or says
    // nothing usable), 1 for any other text. False without the component.
    static bool getHolidayVersion(int& version);
    static bool getTableFromHoliday(Json::Value& table, const Json::Value& record, const Json::Value& holiday,
                                    int version);
    static bool getTableFrom1stHoliday(Json::Value& table, const Json::Value& record, const Json::Value& holiday);
    static bool getTableFrom2ndHoliday(Json::Value& table, const Json::Value& record, const Json::Value& holiday);
    // The month masks of the enabled holiday entries (bit d - 1 of
    // masks[m - 1] for day d of month m). False unless holiday is a list.
    static bool holidayToMsk(uint32_t (&masks)[12], const Json::Value& holiday);
    // Sets the days from (bm, bd) to (em, ed); a range running into the
    // next year, with a month outside 1..12 or a day outside its month is
    // refused (false) and sets nothing.
    static bool beginEndDayToMsk(uint32_t (&masks)[12], int by, int bm, int bd, int ey, int em, int ed);
};

}  // namespace DVRIP
}  // namespace Zolva
