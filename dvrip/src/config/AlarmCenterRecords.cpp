#include "dvrip/src/config/AlarmCenterRecords.h"

#include <string>

#include <json/value.h>

#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

// "ReportWeekDay" of each day code.
constexpr int32_t kReportDays[] = {-1, 7, 0, 1, 2, 3, 4, 5, 6};
constexpr int32_t kDayCodes = 9;
constexpr int32_t kHours = 24;

constexpr char kSetCenter[] = "Zolva::DVRIP::CDVRIPConfigManager::setAlarmCenterConfig";

// The "Alarm" entries' member `member` joined by `separator` (entries whose
// member is not of the kind are left out), or the received fields written
// into the entries in order. `number` selects "Pole" handling.
bool joinedMembers(TextContext& c, const char* member, const char* separator, bool number)
{
    if (c.toText) {
        const Json::Value& alarms = Utils::jsonPath(c.tables, c.path);
        if (!Utils::jsonIsArrayOrNull(alarms)) {
            DVRIP_TRACE("getConfig return false at line(%d)\n", __LINE__);
            return false;
        }
        bool first = true;
        for (const Json::Value& entry : alarms) {
            const Json::Value& v = Utils::jsonMember(entry, member);
            if (number ? !Utils::jsonIsSignedInt32(v) : !v.isString())
                continue;
            if (!first)
                c.value += separator;
            c.value += number ? formatDecimal(v.asInt()) : v.asString();
            first = false;
        }
        return true;
    }
    const Json::Value& alarms = Utils::jsonPath(*c.writable, c.path);
    if (!Utils::jsonIsArrayOrNull(alarms))
        return false;
    CParse fields;
    fields.setSpliter(separator);
    fields.setTrim(true);
    fields.parse(c.value);
    Json::ArrayIndex n = alarms.size();
    for (Json::ArrayIndex i = 0; i < n && static_cast<int64_t>(i) < fields.count(); ++i) {
        std::string field = fields.getItem(static_cast<int>(i));
        Json::Value value(field);
        if (number) {
            int32_t pole = 0;
            scanDecimals(field.c_str(), "%d", &pole, 1);
            value = Json::Value(static_cast<Json::Int>(pole));
        }
        Json::Value* target = Utils::jsonPathToWrite(*c.writable, c.path + "[" + std::to_string(i) + "]." + member);
        if (target == nullptr)
            return false;
        *target = value;
    }
    return true;
}

bool alarmNames(TextContext& c)
{
    return joinedMembers(c, "Name", "&&", false);
}

bool alarmPoles(TextContext& c)
{
    return joinedMembers(c, "Pole", "&", true);
}

bool reportDay(FieldContext& c)
{
    if (c.toRecord) {
        const Json::Value& day = Utils::jsonPath(c.tables, c.path);
        if (!Utils::jsonIsIntegral(day))
            return true;
        int64_t value = Utils::jsonToInt64(day);
        for (int32_t code = 0; code < kDayCodes; ++code) {
            if (kReportDays[code] == value) {
                writeLE32(c.out, static_cast<uint32_t>(code));
                break;
            }
        }
        return true;
    }
    int32_t code = static_cast<int32_t>(readLE32(c.in));
    if (code < 0 || code >= kDayCodes) {
        DVRIP_ERROR("%s::%s:%d Invalid iOnTimeUpDay:%d\n", __FILE__, kSetCenter, __LINE__, code);
        return false;
    }
    return writeTables(c, c.path, Json::Value(static_cast<Json::Int>(kReportDays[code])));
}

bool reportHour(FieldContext& c)
{
    if (c.toRecord) {
        const Json::Value& time = Utils::jsonPath(c.tables, c.path);
        if (!time.isString())
            return true;
        int32_t hour = 0;
        scanDecimals(time.asCString(), "%d", &hour, 1);
        writeLE32(c.out, static_cast<uint32_t>(hour));
        return true;
    }
    int32_t hour = static_cast<int32_t>(readLE32(c.in));
    if (hour < 0 || hour >= kHours) {
        DVRIP_ERROR("%s::%s:%d Invalid iOnTimeUpHour:%d\n", __FILE__, kSetCenter, __LINE__, hour);
        return false;
    }
    return writeTables(c, c.path, Json::Value(std::string(formatDecimal(hour)) + ":00:00"));
}

const TableSpec kAlarmTables[] = {{"Alarm"}};

constexpr TextField joined(TextHook hook)
{
    TextField f;
    f.path = "Alarm";
    f.format = TextFormat::hook;
    f.parse = TextParse::hook;
    f.hook = hook;
    return f;
}

const TextField kNameFields[] = {joined(&alarmNames)};
const TextField kPoleFields[] = {joined(&alarmPoles)};

const TableSpec kCenterTables[] = {{"AlarmServer"}};
const FieldSpec kCenterFields[] = {
    Field::hook(0, 4, "AlarmServer.ReportWeekDay", &reportDay),
    Field::hook(4, 4, "AlarmServer.ReportTime", &reportHour),
};

}  // namespace

// One field that its hook splits itself (with trimming), so the engine
// neither cuts nor trims the text.
const TextSpec kAlarmNameText{"AlarmChannelName", kAlarmTables, kNameFields, TextLayout::fields, "", false};
const TextSpec kAlarmPoleText{"AlarmInMethod", kAlarmTables, kPoleFields, TextLayout::fields, "", false};
const RecordSpec kAlarmCenterRecord{"AlarmCenterConfig", 8, kCenterTables, kCenterFields};

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
