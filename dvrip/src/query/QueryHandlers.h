// The handlers of the device-information queries that CmdsDVRInfo runs:
// one per command, and one per 0xA4 sub-type, each in the source file of
// its group. A handler takes the connection's CmdsDVRInfo (its request,
// reply header and shared-buffer helpers) and returns 0 on success.
//
// A sub-type handler that succeeds has appended its reply (the header with
// its data length, then the data) to the shared reply buffer, or nothing
// when the sub-type has no reply; one that fails returns non-zero and the
// frame answers "not supported" in its place.
#pragma once

#include <cstddef>
#include <span>
#include <cstdint>
#include <string>

namespace Zolva {
namespace Zolva2ProtocolCompact {
struct GeneralInfo;
}

namespace DVRIP {

class CmdsDVRInfo;

namespace Query {

typedef int (*Handler)(CmdsDVRInfo& op);

struct SubTypeRow {
    int subType;
    Handler handler;
};

// The handler of a 0xA4 sub-type; null when the table has none.
Handler findSysInfoHandler(int subType);
// Test support: rows (ascending) that stand in for the device's sub-type
// table until rows are set again (empty: the device's own).
void setSysInfoRowsForTest(std::span<const SubTypeRow> rows);

// 0xA4: the sub-type's handler, or "not supported" (SysInfoQuery.cpp).
int OnQuerySysInfo(CmdsDVRInfo& op);
// 0xA1: work state (WorkState.cpp).
int OnQueryWorkState(CmdsDVRInfo& op);
// 0x83: encode options (EncodeOptions.cpp).
int OnQueryOptions(CmdsDVRInfo& op);
// 0xA2: the old or the new log by request byte 9 (LogQuery.cpp).
int OnQueryLog(CmdsDVRInfo& op);
int QueryOldLog(CmdsDVRInfo& op);
int QueryNewLog(CmdsDVRInfo& op);
// 0xA5: the record-file search, or the month form when request byte 20 is
// 1 (RecordFileQuery.cpp).
int OnQueryRecord(CmdsDVRInfo& op);
int OnQueryRecFile(CmdsDVRInfo& op);
int OnQueryRecFileSingle(CmdsDVRInfo& op);

// Disks and storage (StorageQueries.cpp).
int onQueryDiskInfo(CmdsDVRInfo& op);
int onQueryBackupInfo(CmdsDVRInfo& op);
int onQueryStorageInfo(CmdsDVRInfo& op);
int onQueryDiskSmartInfo(CmdsDVRInfo& op);
// The disk reply of sub-types 2 and 8 built from the storage devices.
int getDiskInfo(CmdsDVRInfo& op);

// Identity records (IdentityRecords.cpp).
int GetFSInform(CmdsDVRInfo& op);
int onQueryNotSupported(CmdsDVRInfo& op);
int onQueryAlwaysFails(CmdsDVRInfo& op);
int onQueryFixedRecord(CmdsDVRInfo& op);
int onQueryDevId(CmdsDVRInfo& op);
int onQueryAccountLimits(CmdsDVRInfo& op);
int onQueryPartitionSupport(CmdsDVRInfo& op);
int onPlatformRedirect(CmdsDVRInfo& op);

// Media capabilities (MediaCaps.cpp).
int onQueryVideoAttrInfo(CmdsDVRInfo& op);
int onQueryAudioCaps(CmdsDVRInfo& op);
int onQueryCamCollectCaps(CmdsDVRInfo& op);

// Identity and function list (IdentityQueries.cpp).
int onQueryGeneralInfo(CmdsDVRInfo& op);
int onQueryDeviceType(CmdsDVRInfo& op);
int onQueryWaterMarkCaps(CmdsDVRInfo& op);
int onQuerySupportedLanguage(CmdsDVRInfo& op);
int onQueryFixedCaps(CmdsDVRInfo& op);
int onQueryFunctionList(CmdsDVRInfo& op);
int onQueryVendor(CmdsDVRInfo& op);
int onQueryURLInfo(CmdsDVRInfo& op);
// The 44-byte wire record of the general information, field by field.
void packGeneralInfo(const Zolva2ProtocolCompact::GeneralInfo& info, uint8_t* record);
// The text of sub-type 26.
std::string functionList();

// 0x82: alarm inputs and outputs, or video loss (AlarmState.cpp).
int OnQueryAlarmState(CmdsDVRInfo& op);
// 0xCD: PTZ and serial-port protocols (PtzProtocol.cpp).
int OnQueryPTZComProtocol(CmdsDVRInfo& op);
// 0x68: event subscription and state reports (EventSubscription.cpp).
int OnEventSubscribe(CmdsDVRInfo& op);

// Network and peripherals (PeripheralQueries.cpp).
int onQueryWirelessType(CmdsDVRInfo& op);
int onQueryAlarmCaps(CmdsDVRInfo& op);
int onQueryRemoteDeviceCaps(CmdsDVRInfo& op);
int onQuery3GFlowInfo(CmdsDVRInfo& op);
int onQuery3GCaps(CmdsDVRInfo& op);

// Video capabilities (VideoCaps.cpp).
int onQueryMotionDetectCaps(CmdsDVRInfo& op);
int onQueryVideoCoverCaps(CmdsDVRInfo& op);
int onQueryCamAttrInfo(CmdsDVRInfo& op);
int onQuerySplitModeCaps(CmdsDVRInfo& op);
int onQuerySnapCaps(CmdsDVRInfo& op);
// The seven snapshot frame rates of a maximum rate, each after a ":".
std::string snapRates(float maxFps);

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
