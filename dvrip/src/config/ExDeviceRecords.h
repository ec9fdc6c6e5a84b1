// The extended (wireless) devices of configuration type 134: alarm outputs
// (sub-type 1, "ExAlarmOut") and remote controls (sub-type 2,
// "ExRemoteCtrl"), one 160-byte record (address, name) per device that the
// alarm component counts. The records are rows of the record engine; the
// query and change of the type serve them.
#pragma once

#include "dvrip/src/config/RecordSpec.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

struct ConfigRequest;

extern const RecordSpec kExAlarmOutRecord;
extern const RecordSpec kExRemoteCtrlRecord;

// Query: one record per device ("AlarmOut" or "Remote" of the alarm
// component's capabilities), reply byte 24 the sub-type; nothing (result
// 2) without the alarm component or when the table cannot be read.
// Change: exactly one record per device, else 4; 1 without the alarm
// component or the configuration manager, 0x40 when the table cannot be
// read; else the caller word.
int queryExDevices(ConfigRequest& request);
int changeExDevices(ConfigRequest& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
