#include "dvrip/src/compact/f5compact/f5configs/F5ConfigTypes.h"

#include <cstring>

namespace Zolva {
namespace DVRIP {

namespace {

struct ConfigTypeRow {
    const char* name;
    int type;
};

// Clients see this order only through the first-match rule; keep it.
const ConfigTypeRow kConfigTypes[] = {
    {"Record", f5Record},
    {"Encode", f5Encode},
    {"NetAlarm", f5NetAlarm},
    {"Alarm", f5Alarm},
    {"HolidaySchedule", f5HolidaySchedule},
    {"MotionDetect", f5MotionDetect},
    {"BlindDetect", f5BlindDetect},
    {"LossDetect", f5LossDetect},
    {"StorageNotExist", f5StorageNotExist},
    {"StorageLowSpace", f5StorageLowSpace},
    {"StorageFailure", f5StorageFailure},
    {"NetAbort", f5NetAbort},
    {"IPConflict", f5IPConflict},
    {"SnapInfo", f5SnapInfo},
    {"Ptz", f5Ptz},
    {"WaterMark", f5WaterMark},
    {"NAS", f5NAS},
    {"HealthMail", f5HealthMail},
    {"SpotMatrix", f5SpotMatrix},
    {"SplitTour", f5SplitTour},
    {"DspEncodeCap", f5DspEncodeCap},
    {"SystemAttr", f5SystemAttr},
    {"DevRecordGroup", f5DevRecordGroup},
};
static_assert(sizeof kConfigTypes / sizeof kConfigTypes[0] == f5TypeCount, "one row per type");

}  // namespace

int getConfigType(const char* name)
{
    if (name == nullptr)
        return -1;
    for (const ConfigTypeRow& row : kConfigTypes) {
        if (std::strcmp(row.name, name) == 0)
            return row.type;
    }
    return -1;
}

const char* getConfigName(int type)
{
    for (const ConfigTypeRow& row : kConfigTypes) {
        if (row.type == type)
            return row.name;
    }
    return nullptr;
}

}  // namespace DVRIP
}  // namespace Zolva
