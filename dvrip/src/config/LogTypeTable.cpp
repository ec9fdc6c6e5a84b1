#include "dvrip/src/config/LogTypeTable.h"

#include <iterator>

#include <json/value.h>

namespace Zolva {
namespace DVRIP {

namespace {

struct TypeRow {
    const char* name;
    int code;
};

// Some rows break their neighbours' pattern and stay so: clients know the
// codes, not the pattern ("Storage.Error.3" is 0x0200, "Storage.Error.7"
// 0x020B; start and stop of playback and backup share one code).
const TypeRow kTypeCodes[] = {
    {"System.StartUp", 0x0000}, {"System.Restart", 0x0000}, {"AutoMaintain", 0x0000}, {"StartUp", 0x0000},
    {"Reboot", 0x0000}, {"Restart", 0x0000},
    {"Exit", 0x0001}, {"ShutDown", 0x0001}, {"Abort", 0x0001}, {"System.ShutDown", 0x0001},
    {"System.Abort", 0x0001}, {"System.Exit", 0x0001},
    {"System.Upgrade", 0x0004}, {"Upgrade", 0x0004},
    {"System.SetCurrentTime", 0x0005}, {"SetCurrentTime", 0x0005}, {"System.SyncSysTime", 0x0005},
    {"SaveConfig", 0x0100}, {"RecallConfig", 0x0100}, {"Config", 0x0100}, {"Config.Save", 0x0100},
    {"Save", 0x0100}, {"Log_SaveConfig", 0x0100}, {"Log_DelConfig", 0x0100},
    {"Config.Restore", 0x0101}, {"Restore", 0x0101},
    {"Storage.Error.3", 0x0200},
    {"Storage.Error.1", 0x0201},
    {"Storage.Error.2", 0x0202},
    {"Storage.SetWorkDirGroup", 0x0203},
    {"Storage.ClearWorkDir", 0x0204}, {"Storage.HotPlug", 0x0204},
    {"Storage.SetWorkDirGroup.1", 0x0206},
    {"Storage.SetWorkDirGroup.2", 0x0207},
    {"Storage.SetWorkDirGroup.3", 0x0208},
    {"Storage.SetWorkDirGroup.4", 0x0209},
    {"StorageNotExist", 0x020A},
    {"Storage.Error.7", 0x020B},
    {"Storage.Initialize", 0x020E},
    {"Storage.SetCurrentWorkDir", 0x020F},
    {"Storage.Error", 0x0210},
    {"Storage.Error.4", 0x0211},
    {"Storage.Error.5", 0x0212},
    {"Storage.Error.6", 0x0213},
    {"Storage.Raid", 0x0214},
    {"Config.Save.RecordMode.Auto", 0x0400}, {"Record.MainAutoMode", 0x0400}, {"Record.ExtraAutoMode", 0x0400},
    {"Record.SnapAutoMode", 0x0400}, {"Record.SnapSubscribeMode", 0x0400},
    {"Config.Save.RecordMode.Manual", 0x0401}, {"Record.MainManualMode", 0x0401},
    {"Record.ExtraManualMode", 0x0401}, {"Record.SnapManualMode", 0x0401},
    {"Config.Save.RecordMode.Close", 0x0402}, {"Record.MainClosedMode", 0x0402},
    {"Record.ExtraClosedMode", 0x0402}, {"Record.SnapClosedMode", 0x0402},
    {"Account.LogIn", 0x0500}, {"Account.LogIn.1", 0x0500}, {"Account.LogIn.2", 0x0500}, {"LogIn", 0x0500},
    {"Account.LogOut", 0x0501}, {"LogOut", 0x0501},
    {"Account.AddUser", 0x0502}, {"AddUser", 0x0502},
    {"Account.DeleteUser", 0x0503},
    {"Account.ModifyUser", 0x0504},
    {"Account.AddGroup", 0x0505}, {"AddGroup", 0x0505},
    {"Account.DeleteGroup", 0x0506}, {"DeleteGroup", 0x0506},
    {"Account.ModifyGroup", 0x0507}, {"ModifyGroup", 0x0507},
    {"Account.ModifyPwd", 0x0509}, {"w_ChangePwd", 0x0509},
    {"ClearLog", 0x0600}, {"Log.Clear", 0x0600},
    {"File.Search", 0x0700},
    {"File.Access", 0x0701},
    {"Data.StartPlay", 0x0702}, {"Data.StopPlay", 0x0702},
    {"Data.StartBackup", 0x0703}, {"Data.StopBackup", 0x0703},
    {"Data.BackupError", 0x0704},
    {"Data.StartBackupRT", 0x0705}, {"Data.StopBackupRT", 0x0705},
    {"RemoteDevice.Status", 0x0850}, {"RemoteDevice", 0x0850},
};

// Event codes (the "Code" of an event item's detail) at an event's start.
const TypeRow kEventStartCodes[] = {
    {"ArmModeChange", 0x0100}, {"BypassModeChange", 0x0100}, {"SubSystemStatusChange", 0x0100},
    {"StorageFormat", 0x0204},
    {"Storage.Raid", 0x0214},
    {"AlarmExtended", 0x0300},
    {"VideoLoss", 0x0303},
    {"VideoMotion", 0x0305},
    {"ChassisIntruded", 0x0307}, {"AlarmLocal", 0x0307}, {"Emergency", 0x0307}, {"RCEmergencyCall", 0x0307},
    {"CIDEvent", 0x0307}, {"AlarmInputSourceSignal", 0x0307}, {"AnalogAlarm", 0x0307}, {"PSTNBreakLine", 0x0307},
    {"RemoteIPModified", 0x0308}, {"NetAbort", 0x0308},
    {"VideoBlind", 0x030C},
    {"BatteryLowPower", 0x0310},
    {"PowerFault", 0x0311},
    {"AlarmIPC", 0x0317},
    {"NetMonitorAbort", 0x0319},
    {"IPConflict", 0x03A2},
    {"MacConflict", 0x03A8},
    {"AblazeAlarm", 0x03AC},
    {"NTPAdjustTime", 0x0800},
};

// ... and at its stop; an event's two codes are not always neighbours.
const TypeRow kEventStopCodes[] = {
    {"StorageLowSpace", 0x0213},
    {"ChassisIntruded", 0x0302}, {"AlarmLocal", 0x0302}, {"AlarmExtended", 0x0302}, {"Emergency", 0x0302},
    {"RCEmergencyCall", 0x0302}, {"CIDEvent", 0x0302}, {"AlarmInputSourceSignal", 0x0302},
    {"AnalogAlarm", 0x0302}, {"AblazeAlarm", 0x0302}, {"PowerFault", 0x0302}, {"BatteryLowPower", 0x0302},
    {"PSTNBreakLine", 0x0302},
    {"VideoLoss", 0x0304},
    {"VideoMotion", 0x0306},
    {"NetAbort", 0x0309},
    {"VideoBlind", 0x030D},
    {"AlarmIPC", 0x0318},
    {"NetMonitorAbort", 0x031A},
    {"IPConflict", 0x03A3},
    {"MacConflict", 0x03A9},
};

const char* const kSystem[] = {"System", nullptr};
const char* const kConfig[] = {"Config", nullptr};
const char* const kStorage[] = {"Storage", nullptr};
const char* const kEvent[] = {"Event.", "Event", nullptr};
const char* const kFile[] = {"File", nullptr};
const char* const kAccount[] = {"Account", nullptr};
const char* const kClear[] = {"Log.Clear", "Clear", nullptr};
const char* const kData[] = {"Data", nullptr};
const char* const kRemoteDevice[] = {"RemoteDevice", nullptr};

// Category n (1..9) at index n - 1.
const char* const* const kCategories[] = {kSystem, kConfig,  kStorage, kEvent,       kFile,
                                          kAccount, kClear, kData,    kRemoteDevice};

template <size_t N>
void insertAll(std::map<std::string, int>& map, const TypeRow (&rows)[N])
{
    // emplace keeps the first code of a name inserted twice.
    for (const TypeRow& row : rows)
        map.emplace(row.name, row.code);
}

int codeOf(const std::map<std::string, int>& map, const std::string& name)
{
    auto it = map.find(name);
    return it == map.end() ? CLogTypeTable::kUnknown : it->second;
}

}  // namespace

CLogTypeTable* CLogTypeTable::instance()
{
    static CLogTypeTable table;
    return &table;
}

CLogTypeTable::CLogTypeTable()
{
    initTypes();
}

void CLogTypeTable::initTypes()
{
    insertAll(m_typeCodes, kTypeCodes);
    insertAll(m_eventStartCodes, kEventStartCodes);
    insertAll(m_eventStopCodes, kEventStopCodes);
}

int CLogTypeTable::getType(const std::string& type) const
{
    return codeOf(m_typeCodes, type);
}

int CLogTypeTable::getEventType(const std::string& type, const std::string& eventCode) const
{
    if (type.find("Start") != std::string::npos)
        return codeOf(m_eventStartCodes, eventCode);
    if (type.find("Stop") != std::string::npos)
        return codeOf(m_eventStopCodes, eventCode);
    return kUnknown;
}

bool CLogTypeTable::getQureLogType(int category, Json::Value& types) const
{
    types = Json::Value();
    if (category >= 1 && category <= static_cast<int>(std::size(kCategories)))
        appendNames(kCategories[category - 1], types);
    return !types.isNull();
}

void CLogTypeTable::appendNames(const char* const* names, Json::Value& value)
{
    for (; names != nullptr && *names != nullptr; ++names)
        value.append(Json::Value(*names));
}

}  // namespace DVRIP
}  // namespace Zolva
