// The event records of configuration type 124 as rows of the record engine.
// Every event record ends in the same 248-byte event-handler block (what the
// device does when the event fires: recording, alarm outputs, tours,
// snapshots, PTZ links, notifications), which is one field table embedded
// at the record's offset; its index word (block offset 196) carries the
// entry's position in the table (channel or input; 0 for device events).
//
//   kind 1, 2    alarm input, network alarm   256 per input    "Alarm", "NetAlarm"
//   kind 3       alarm decoder                2088             "AlarmDecoder"
//   kind 4, 5, 6 motion, blind, video loss    384, 256, 252    "MotionDetect", "BlindDetect", "LossDetect"
//   kind 7..10   storage missing, failure, low space, network abort (252, 252, 256, 252)
//   kind 12      alarm-in                     532 per input    "ExAlarm"
//   kind 17      IP conflict                  252              "IPConflict"
#pragma once

#include <cstddef>
#include <cstdint>

#include "dvrip/src/config/RecordSpec.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {
namespace Config {

struct FieldContext;

constexpr uint32_t kEventHandlerSize = 248;

// The block alone, over the table "EventHandler" (an event entry's member).
extern const RecordSpec kEventHandlerRecord;
// One input slot of an alarm decoder record, over the table "InSlot":
// enable, sensor type and the block.
extern const RecordSpec kAlarmSlotRecord;
// Per-entry records ({ch}: the entry's position).
extern const RecordSpec kAlarmRecord;
extern const RecordSpec kNetAlarmRecord;
extern const RecordSpec kAlarmDecoderRecord;
extern const RecordSpec kMotionRecord;
extern const RecordSpec kBlindRecord;
extern const RecordSpec kLossRecord;
extern const RecordSpec kInfraredAlarmRecord;
// Device records.
extern const RecordSpec kIPConflictRecord;
extern const RecordSpec kStorageNotExistRecord;
extern const RecordSpec kStorageFailureRecord;
extern const RecordSpec kStorageLowSpaceRecord;
extern const RecordSpec kNetAbortRecord;

// The hook of a record's block field (248 bytes at the record's offset): a
// get zeroes the block, fills it from the "EventHandler" member at the
// field's path and writes the record's channel into the index word.
bool eventHandlerBlock(FieldContext& context);

// The block <-> one "EventHandler" object. The get zeroes all 248 bytes
// first and always answers 0. The set changes only the members the block
// carries; 1 when a member on the way holds another kind of value (the
// object is then as it was).
int getEventHandler(uint8_t* block, const Json::Value& handler);
int setEventHandler(const uint8_t* block, Json::Value& handler);

// Fills `record` from entry `index` of the table of the per-entry `spec`,
// which `tables` holds by name. 1 (the record untouched) when that table is
// neither an array nor null, or the index is negative, past its last entry
// or not below `limit`; else 0. An entry whose stored sensor type is
// unknown stops converting there and keeps the rest of the record.
int getEventEntry(const RecordSpec& spec, uint8_t* record, int index, const Json::Value& tables, int limit);
// Writes records of the per-entry `spec` into its table: channel -1 the
// first `count` records (the record description's stride apart) into entries 0..count-1,
// any other channel the first record into that entry. 1 when the records
// are missing or shorter than that, the channel is below -1 or not below
// `limit`, or the store cannot be read. An entry whose record does not
// convert (an unknown sensor type) keeps its old value and adds 0x20
// (validation failed) to the result; the others convert and the table is
// written back. Else the OR of the caller words.
int setEventEntries(const RecordSpec& spec, const uint8_t* records, size_t length, int channel, int count, int limit);

// The alarm inputs of the alarm component ("AlarmIn" of its capabilities);
// false, with the count 0, when there is no such component.
bool alarmInputsOfComponent(int& count);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
