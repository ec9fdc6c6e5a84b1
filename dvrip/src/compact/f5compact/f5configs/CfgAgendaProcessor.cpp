#include "dvrip/src/compact/f5compact/f5configs/CfgAgendaProcessor.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/ILocales.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/f5compact/f5configs/F5ConfigTypes.h"
#include "dvrip/src/compact/f5compact/f5configs/F5Json.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

using Utils::jsonHasMember;
using Utils::jsonMember;

const char kCfg2Table[] = "Zolva::DVRIP::CfgAgendaProcessor::Cfg2Table";
const char kVersion[] = "Zolva::DVRIP::CfgAgendaProcessor::getHolidayVersion";
const char kFrom1st[] = "Zolva::DVRIP::CfgAgendaProcessor::getTableFrom1stHoliday";
const char kFrom2nd[] = "Zolva::DVRIP::CfgAgendaProcessor::getTableFrom2ndHoliday";
const char kToMask[] = "Zolva::DVRIP::CfgAgendaProcessor::holidayToMsk";
const char kRange[] = "Zolva::DVRIP::CfgAgendaProcessor::beginEndDayToMsk";

// Day fields of a holiday entry beyond this are nobody's calendar: the
// entry adds nothing, and the arithmetic below never meets them.
constexpr int kCalendarLimit = 1000000;

const char* const kDayFields[] = {"Year", "Month", "Week", "Day"};

// The four fields of a "BeginDay" or "EndDay"; false unless all are
// integers within the calendar limit.
bool readDay(const Json::Value& day, int (&out)[4])
{
    if (!day.isObject())
        return false;
    for (int k = 0; k < 4; ++k) {
        const Json::Value& v = jsonMember(day, kDayFields[k]);
        if (!F5Json::isInt(v))
            return false;
        out[k] = v.asInt();
        if (out[k] < -kCalendarLimit || out[k] > kCalendarLimit)
            return false;
    }
    return true;
}

int clampToInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// "Record" must hold an element for every channel.
bool checkRecord(const Json::Value& record, const char* function)
{
    const int channels = CDVRIPMagicBox::instance()->getChannelCount();
    if (record.isArray() && static_cast<int64_t>(record.size()) >= channels)
        return true;
    DVRIP_ERROR("%s::%s:%d Invalid record config format!\n", __FILE__, function, __LINE__);
    return false;
}

// table[i] for every channel whose first time section is there: the
// section, the channel number, and the enable flag and masks given.
void writeChannels(Json::Value& table, const Json::Value& record, const Json::Value& enable,
                   const Json::Value& masks, const char* function)
{
    if (!Utils::jsonIsArrayOrNull(table))
        table = Json::Value(Json::arrayValue);
    const int channels = CDVRIPMagicBox::instance()->getChannelCount();
    for (int i = 0; i < channels; ++i) {
        const Json::Value& element = record[i];
        const Json::Value& sections = jsonMember(element, "TimeSection");
        if (!jsonHasMember(element, "TimeSection") || !Utils::jsonIsArrayOrNull(sections)) {
            DVRIP_WARN("%s::%s:%d record[%d] config, TimeSection is invalid!\n", __FILE__, function, __LINE__, i);
            continue;
        }
        Json::Value entry(Json::objectValue);
        entry["TimeSectionGroup"] = Utils::jsonIndex(sections, 0);
        entry["Chn"] = i + 1;
        entry["En"] = enable;
        entry["MonthSchedule"] = masks;
        table[i] = entry;
    }
}

}  // namespace

int daysInMonth(int year, int month)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 2:
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    default:
        return 30;
    }
}

int dayOfWeek(int year, int month, int day)
{
    int64_t y = year;
    int64_t m = month;
    if (m == 1 || m == 2) {
        m += 12;
        y -= 1;
    }
    int64_t k = y % 100;
    int64_t j = y / 100;
    int64_t h = k + k / 4 + j / 4 - 2 * j + (13 * (m + 1)) / 5 + day - 1;
    // A negative h is brought up by whole weeks.
    return static_cast<int>(((h % 7) + 7) % 7);
}

int weekDayToMonthDay(int year, int month, int week, int day)
{
    if (week == 0)
        return day;
    if (week == -1) {
        int last = weekDayToMonthDay(year, month, 5, day);
        return last > daysInMonth(year, month) ? weekDayToMonthDay(year, month, 4, day) : last;
    }
    int64_t first = (static_cast<int64_t>(day) - dayOfWeek(year, month, 1) + 7) % 7;
    return clampToInt(first + (static_cast<int64_t>(week) - 1) * 7 + 1);
}

void CfgAgendaProcessor::CallBack(int)
{
    DVRIP_TRACE("CfgAgendaProcessor test\n");
}

int CfgAgendaProcessor::Cfg2Table(Json::Value& table, int index, int type)
{
    if (!checkConversion(kCfg2Table, index, type, table))
        return 0;
    Component::TComPtr<Manager::IConfigManager> config = configManager(kCfg2Table, "config manager component");
    Json::Value holiday;
    if (!config || !readStored(config, "Holiday", holiday, kCfg2Table, "holiday config"))
        return 0;
    int version = 0;
    if (!getHolidayVersion(version))
        return 0;
    Json::Value record;
    if (!readStored(config, "Record", record, kCfg2Table, "record config"))
        return 0;
    return type == f5HolidaySchedule && getTableFromHoliday(table, record, holiday, version) ? 1 : 0;
}

bool CfgAgendaProcessor::getHolidayVersion(int& version)
{
    Component::TComPtr<Manager::ILocales> locales = Component::getLocalInstance<Manager::ILocales>();
    if (!locales) {
        logGetFailure(kVersion, "locales component");
        return false;
    }
    version = 0;
    Json::Value caps;
    if (!locales->getCaps(caps) || caps.isNull()) {
        DVRIP_WARN("%s::%s:%d Failed to get locales caps!\n", __FILE__, kVersion, __LINE__);
        return true;
    }
    const Json::Value& type = jsonMember(caps, "HolidayType");
    if (!type.isString()) {
        DVRIP_WARN("%s::%s:%d Holiday config format is invalid!\n", __FILE__, kVersion, __LINE__);
        return true;
    }
    version = type.asString() == "1st" ? 0 : 1;
    return true;
}

bool CfgAgendaProcessor::getTableFromHoliday(Json::Value& table, const Json::Value& record,
                                             const Json::Value& holiday, int version)
{
    return version == 0 ? getTableFrom1stHoliday(table, record, holiday)
                        : getTableFrom2ndHoliday(table, record, holiday);
}

bool CfgAgendaProcessor::getTableFrom1stHoliday(Json::Value& table, const Json::Value& record,
                                                const Json::Value& holiday)
{
    const Json::Value& enable = jsonMember(holiday, "Enable");
    const Json::Value& masks = jsonMember(holiday, "MonthMask");
    if (!enable.isBool() || !Utils::jsonIsArrayOrNull(masks) || masks.size() < 12) {
        DVRIP_ERROR("%s::%s:%d Invalid holiday format!\n", __FILE__, kFrom1st, __LINE__);
        return false;
    }
    if (!checkRecord(record, kFrom1st))
        return false;
    writeChannels(table, record, enable, masks, kFrom1st);
    return true;
}

bool CfgAgendaProcessor::getTableFrom2ndHoliday(Json::Value& table, const Json::Value& record,
                                                const Json::Value& holiday)
{
    if (!checkRecord(record, kFrom2nd))
        return false;
    uint32_t masks[12];
    if (!holidayToMsk(masks, holiday)) {
        DVRIP_ERROR("%s::%s:%d Failed to transform holiday to mask!\n", __FILE__, kFrom2nd, __LINE__);
        return false;
    }
    Json::Value schedule(Json::arrayValue);
    for (uint32_t mask : masks)
        schedule.append(static_cast<Json::Int>(mask));
    writeChannels(table, record, Json::Value(true), schedule, kFrom2nd);
    return true;
}

bool CfgAgendaProcessor::holidayToMsk(uint32_t (&masks)[12], const Json::Value& holiday)
{
    if (!Utils::jsonIsArrayOrNull(holiday)) {
        DVRIP_ERROR("%s::%s:%d Invalid holiday format!\n", __FILE__, kToMask, __LINE__);
        return false;
    }
    std::fill(std::begin(masks), std::end(masks), 0u);
    for (const Json::Value& entry : holiday) {
        const Json::Value& enable = jsonMember(entry, "Enable");
        if (!enable.isBool() || !enable.asBool())
            continue;
        int begin[4];
        int end[4];
        if (!readDay(jsonMember(entry, "BeginDay"), begin) || !readDay(jsonMember(entry, "EndDay"), end))
            continue;
        int beginDay = weekDayToMonthDay(begin[0], begin[1], begin[2], begin[3]);
        int endDay = weekDayToMonthDay(end[0], end[1], end[2], end[3]);
        // A refused range adds nothing; the other entries still count.
        beginEndDayToMsk(masks, begin[0], begin[1], beginDay, end[0], end[1], endDay);
    }
    return true;
}

bool CfgAgendaProcessor::beginEndDayToMsk(uint32_t (&masks)[12], int by, int bm, int bd, int ey, int em, int ed)
{
    if (em < bm) {
        DVRIP_ERROR("%s::%s:%d I can not hold this situation... start month:%d, end month:%d\n", __FILE__, kRange,
                    __LINE__, bm, em);
        return false;
    }
    if (bm < 1 || bm > 12 || em < 1 || em > 12) {
        DVRIP_ERROR("%s::%s:%d Invalid month. start month:%d, end month:%d\n", __FILE__, kRange, __LINE__, bm, em);
        return false;
    }
    if (bd < 1 || bd > daysInMonth(by, bm)) {
        DVRIP_ERROR("%s::%s:%d Invalid begin Day:%d\n", __FILE__, kRange, __LINE__, bd);
        return false;
    }
    if (ed < 1 || ed > daysInMonth(ey, em)) {
        DVRIP_ERROR("%s::%s:%d Invalid end Day:%d\n", __FILE__, kRange, __LINE__, ed);
        return false;
    }
    if (bm == em && ed < bd) {
        DVRIP_ERROR("%s::%s:%d same month, but begin day is larger than end day! month:%d, beginD:%d, endD:%d\n",
                    __FILE__, kRange, __LINE__, bm, bd, ed);
        return false;
    }
    for (int m = bm; m <= em; ++m) {
        int first = m == bm ? bd : 1;
        // Months before the end month are measured in the begin year.
        int last = m == em ? ed : daysInMonth(by, m);
        for (int d = first; d <= last; ++d)
            masks[m - 1] |= 1u << (d - 1);
    }
    return true;
}

}  // namespace DVRIP
}  // namespace Zolva
