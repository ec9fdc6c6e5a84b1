// The configuration types of the 0xF5 requests: the 23 names a request may
// give in "Request"."Name" and the type number of each, which selects the
// processor. The event types 3..7 keep one stored entry per instance, the
// types 8..12 a single stored object.
#pragma once

namespace Zolva {
namespace DVRIP {

enum F5ConfigType {
    f5Record = 0,
    f5HolidaySchedule = 1,
    f5Encode = 2,
    f5NetAlarm = 3,
    f5Alarm = 4,
    f5MotionDetect = 5,
    f5BlindDetect = 6,
    f5LossDetect = 7,
    f5StorageNotExist = 8,
    f5StorageLowSpace = 9,
    f5StorageFailure = 10,
    f5NetAbort = 11,
    f5IPConflict = 12,
    f5SnapInfo = 13,
    f5Ptz = 14,
    f5WaterMark = 15,
    f5NAS = 16,
    f5HealthMail = 17,
    f5SpotMatrix = 18,
    f5SplitTour = 19,
    f5DspEncodeCap = 20,
    f5SystemAttr = 21,
    f5DevRecordGroup = 22,
    f5TypeCount = 23,
    // The first event type whose stored table is a single object.
    f5FirstSingleEvent = f5StorageNotExist,
};

// The type of the first row named exactly so; -1 for null or an unknown name.
int getConfigType(const char* name);
// The name of the first row of the type; null for a type outside 0..22.
const char* getConfigName(int type);

}  // namespace DVRIP
}  // namespace Zolva
