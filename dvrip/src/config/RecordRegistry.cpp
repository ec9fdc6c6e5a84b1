#include "dvrip/src/config/RecordRegistry.h"

#include <iterator>

#include "dvrip/src/config/AlarmCenterRecords.h"
#include "dvrip/src/config/BackupItems.h"
#include "dvrip/src/config/CameraRecords.h"
#include "dvrip/src/config/ColourRecords.h"
#include "dvrip/src/config/CoverRecords.h"
#include "dvrip/src/config/DdnsRecords.h"
#include "dvrip/src/config/DecoderItems.h"
#include "dvrip/src/config/EncodeRecords.h"
#include "dvrip/src/config/EventRecords.h"
#include "dvrip/src/config/ExDeviceRecords.h"
#include "dvrip/src/config/GeneralRecords.h"
#include "dvrip/src/config/GuiRecords.h"
#include "dvrip/src/config/MailRecords.h"
#include "dvrip/src/config/MaintainRecords.h"
#include "dvrip/src/config/NetAccessRecords.h"
#include "dvrip/src/config/NetworkRecords.h"
#include "dvrip/src/config/PtzRecords.h"
#include "dvrip/src/config/RecordingRecords.h"
#include "dvrip/src/config/SnifferRecords.h"
#include "dvrip/src/config/RegisterRecords.h"
#include "dvrip/src/config/RemoteStorageRecords.h"
#include "dvrip/src/config/ServiceRecords.h"
#include "dvrip/src/config/SipItems.h"
#include "dvrip/src/config/TalkbackItems.h"
#include "dvrip/src/config/TextRecords.h"
#include "dvrip/src/config/TvWallItems.h"
#include "dvrip/src/config/VehicleItems.h"
#include "dvrip/src/config/WirelessRecords.h"
#include "dvrip/src/config/WorkSheets.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

// Rows as &kGeneralRecord (declared in the record's header); the null row
// only ends the table. A record that fails on empty tables (the iSCSI disk,
// whose entry is registered instead) has no row.
const RecordSpec* const kRecords[] = {
    &kGuiSetRecord,
    &kAutoMaintainRecord,
    &kMachineRecord,
    &kOsdTitleRecord,
    &kGeneralRecord,
    &kCommRecord,
    &kNetRecord,
    &kNetIPv6Record,
    &kEncodeRecord,
    &kColourRecord,
    &kEventHandlerRecord,
    &kAlarmSlotRecord,
    &kAlarmRecord,
    &kNetAlarmRecord,
    &kAlarmDecoderRecord,
    &kMotionRecord,
    &kBlindRecord,
    &kLossRecord,
    &kInfraredAlarmRecord,
    &kIPConflictRecord,
    &kStorageNotExistRecord,
    &kStorageFailureRecord,
    &kStorageLowSpaceRecord,
    &kNetAbortRecord,
    &kRecWorkSheet,
    &kAlarmWorkSheet,
    &kNetAlarmWorkSheet,
    &kMDWorkSheet,
    &kBDWorkSheet,
    &kLSWorkSheet,
    &kStorageNotExistWorkSheet,
    &kStorageFailureWorkSheet,
    &kStorageLowSpaceWorkSheet,
    &kInfraredAlarmWorkSheet,
    &kAlarmCenterRecord,
    &kPtzRecord,
    &kRecordPolicyRecord,
    &kStorageRecord,
    &kRecordModeRecord,
    &kExtraRecordModeRecord,
    &kCoverRecord,
    &kCamControlRecord,
    &kNightOptionsRecord,
    &kSnifferRecord,
    &kSnifferContentRecord,
    &kExAlarmOutRecord,
    &kExRemoteCtrlRecord,
    &kPppoeRecord,
    &kOldDdnsRecord,
    &kFtpRecord,
    &kNtpRecord,
    &kWlanRecord,
    &k3GFluxRecord,
    &kSnmpRecord,
    &kIscsiEntryRecord,
    &kSnapUploadRecord,
    &kDspBitRateRecord,
    &kRtspPortRecord,
    &kBackupFormatRecord,
    nullptr,
};

// The talkback text has no row: a stored compression (or AMR mode) without
// a number fails its query, so it fails on empty tables too.
const TextSpec* const kTexts[] = {
    &kDSTText,
    &kAlarmNameText,
    &kAlarmPoleText,
    &kRecDownloadText,
    &kAudioFormatText,
    &kWaterMarkText,
    &kDnsText,
    &kDdnsEntryText,
    &kMailText,
    &kRegisterText,
    &kTransferPolicyText,
    &kSipText,
    &kDecodeTourText,
    &kDecChannelStateText,
    &kDecoderPolicyText,
    &kTipLayoutText,
    &kTVAdjustText,
    &kVehicleText,
    &kWifiStateText,
    &kEventMessageText,
    &kSmsActivationText,
    &kDialInActivationText,
    nullptr,
};

}  // namespace

std::span<const RecordSpec* const> registeredRecords()
{
    return std::span<const RecordSpec* const>(kRecords, std::size(kRecords) - 1);
}

std::span<const TextSpec* const> registeredTexts()
{
    return std::span<const TextSpec* const>(kTexts, std::size(kTexts) - 1);
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
