// The names and polarities of the local alarm inputs (configuration types
// 60 and 61, texts of the "Alarm" entries' "Name" joined by "&&" and "Pole"
// joined by "&") and the alarm centre's report schedule (type 120, 8 bytes:
// the report day code and hour of "AlarmServer"), as rows of the record
// engine.
#pragma once

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

// A query lists the entries that hold a text "Name" (or an integer "Pole")
// and fails for an "Alarm" that is no array. A change renames entry i
// after field i, for as many entries as both have; a "Pole" field without
// digits is 0.
extern const TextSpec kAlarmNameText;
extern const TextSpec kAlarmPoleText;
// Day code 0..8 <-> "ReportWeekDay" -1, 7, 0..6; hour 0..23 <-> the hour of
// "ReportTime" ("h:00:00" when written). A change out of these ranges
// fails and writes nothing.
extern const RecordSpec kAlarmCenterRecord;

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
