// The weekly schedules (work sheets) of configuration type 125: one
// 1180-byte record per schedule, the number of its channel or input at
// offset 0 and then 7 days of 6 time sections of seven signed words (mask,
// start and end hour, minute, second). In the tables a schedule is
// "TimeSection", 7 arrays of 6 texts "mask hh:mm:ss-hh:mm:ss", of a
// "Record" entry or of an event's "EventHandler".
//
//   kind 1 recording ("Record"), 2 alarm input ("Alarm"), 3 network alarm
//   ("NetAlarm"), 4 motion, 5 blind, 6 video loss, 7..9 the storage events
//   (one schedule each), 13 alarm-in ("ExAlarm").
//
// The recording schedule's masks carry six record-type bits, which the
// record and the table number differently; the events' masks pass as they
// are. A section text that does not parse reads as an all-zero section.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

constexpr uint32_t kWorkSheetSize = 1180;

extern const RecordSpec kRecWorkSheet;
extern const RecordSpec kAlarmWorkSheet;
extern const RecordSpec kNetAlarmWorkSheet;
extern const RecordSpec kMDWorkSheet;
extern const RecordSpec kBDWorkSheet;
extern const RecordSpec kLSWorkSheet;
extern const RecordSpec kStorageNotExistWorkSheet;
extern const RecordSpec kStorageFailureWorkSheet;
extern const RecordSpec kStorageLowSpaceWorkSheet;
extern const RecordSpec kInfraredAlarmWorkSheet;

// The schedule of a kind; null for a kind without one.
const RecordSpec* workSheetRecord(int kind);
// Whether the kind's schedules are numbered (all but the storage events).
bool workSheetNumbered(int kind);

// Query of one schedule into a zeroed record; number -1 is refused. 1 when
// refused (a negative number, a recording channel past the last, a kind
// without a schedule, the alarm component missing for alarm-in, the store
// failing); 0 otherwise, also for a number past its event's count, which
// leaves the record as it is. The recording, alarm and network-alarm
// schedules carry their number at offset 0, the storage schedules 0.
int getWorkSheet(int kind, uint8_t* record, int number);
// Change of the schedule `number`, or of all with -1 (the records 1180
// bytes apart, as many as workSheetRecordsForAll names). 1 when refused
// (no records or too few, a number below -1, an alarm or network-alarm
// number past the alarm inputs, the alarm component missing for alarm-in,
// the store failing); 0x20 (validation failed) for another number past its
// count; else the OR of the caller words.
int setWorkSheet(int kind, const uint8_t* records, size_t length, int number);
// The schedules a change of all (-1) converts: the channel count, for
// alarm-in the alarm inputs of the alarm component (0 without it), 1 for a
// storage event; 0 for a kind without a schedule.
int workSheetRecordsForAll(int kind);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
