// Backing up recorded files to a storage device: the backup file format of
// configuration type 136, and the 0xF4 items that list the backup devices,
// describe one, start, stop and follow a backup task, and format a device.
//
// The items reach the work group "Backup" and its folders, the storage
// device manager, the media-file finder and the backup manager and its
// tasks; where a component is missing (on this device all but the finder
// and the storage manager, which lists no device) the item answers 1. A
// started task belongs to the connection that started it
// (CmdsConfigUpdate::backupTask) and may be stopped only from the session
// that last started one. Service thread only.
#pragma once

#include <string>

#include "dvrip/src/config/RecordSpec.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {
namespace Config {

struct F4Request;

// Type 136: 512 bytes, byte 0 the file format ("dav" 0, "asf" 1, "avi" 2,
// "mp4" 3) of "BackupCompact"."Format", the rest zero.
extern const RecordSpec kBackupFormatRecord;

// "DeviceName[n]:<partition>\r\n" for every partition mounted on a folder
// of the work group "Backup"; 0 when there is one.
int onQueryBackupDeviceList(F4Request& request);
// type, bus, capability, remain and directory lines of the partition named
// by "DeviceName:" (blanks ignored); 0 when it was found.
int onQueryBackupDeviceInfo(F4Request& request);
// Starts a task that copies, for each "Record.Channel" block of the
// request, the first matching file to the device named by "DeviceName";
// logs the start. 0 once started.
int onStartBackup(F4Request& request);
int onStopBackup(F4Request& request);
// "Remain:" and "Capability:" (KiB) of the connection's task.
int onQueryBackupProgress(F4Request& request);
// Not supported: 1.
int onFormatBackupDevice(F4Request& request);

// The search conditions of a start request, one object per
// "Record.Channel" line, and the target device. "Record." lines before the
// first "Record.Channel" line are ignored.
void parseBackupConditions(const std::string& request, Json::Value& conditions, std::string& device);
// The text without its blanks.
std::string removeBlanks(std::string text);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
