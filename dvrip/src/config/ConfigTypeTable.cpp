// The configuration types of the binary query (0xA3) and change (0xC1)
// commands, one row per type and sub-type: forms and converters
// (ConfigCommand.h). Types without a row answer "not valid" / "not
// supported".
#include <atomic>
#include <iterator>

#include "dvrip/src/config/BackupItems.h"
#include "dvrip/src/config/CameraRecords.h"
#include "dvrip/src/config/ColourRecords.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/CoverRecords.h"
#include "dvrip/src/config/EmergencyRecord.h"
#include "dvrip/src/config/EncodeRecords.h"
#include "dvrip/src/config/DdnsRecords.h"
#include "dvrip/src/config/DecoderText.h"
#include "dvrip/src/config/EventConfigHandlers.h"
#include "dvrip/src/config/AlarmCenterRecords.h"
#include "dvrip/src/config/ExDeviceRecords.h"
#include "dvrip/src/config/ForwardingHandlers.h"
#include "dvrip/src/config/GeneralRecords.h"
#include "dvrip/src/config/GuiRecords.h"
#include "dvrip/src/config/InterfaceHandlers.h"
#include "dvrip/src/config/MailRecords.h"
#include "dvrip/src/config/MaintainRecords.h"
#include "dvrip/src/config/NetAccessRecords.h"
#include "dvrip/src/config/NetServiceHandlers.h"
#include "dvrip/src/config/NetworkRecords.h"
#include "dvrip/src/config/RegisterRecords.h"
#include "dvrip/src/config/RemoteStorageRecords.h"
#include "dvrip/src/config/ServiceRecords.h"
#include "dvrip/src/config/TextRecords.h"
#include "dvrip/src/config/WirelessRecords.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

// Rows as {.type = 0, .subType = 0, .query = QueryForm::record,
// .querySize = 22, .change = ChangeForm::fixed, .changeSize = 22,
// .record = &kGeneralRecord}; the last row only ends the table.
const CommandRow kTypeRows[] = {
    {.type = 0, .subType = 0, .query = QueryForm::record, .querySize = 22, .queryOptions = queryMarksByte24,
     .change = ChangeForm::fixed, .changeSize = 22, .record = &kGeneralRecord},
    {.type = 0, .subType = 1, .query = QueryForm::text, .change = ChangeForm::text, .getText = &getDSTConfig,
     .setText = &setDSTConfig},
    {.type = 1, .query = QueryForm::record, .querySize = 16, .change = ChangeForm::fixed, .changeSize = 16,
     .record = &kCommRecord},
    {.type = 2, .subType = 0, .query = QueryForm::record, .querySize = 88, .change = ChangeForm::fixed,
     .changeSize = 88, .getRecord = &getNetConfig, .setRecord = &setNetConfig},
    {.type = 2, .subType = 1, .query = QueryForm::record, .querySize = 468, .change = ChangeForm::handler,
     .getRecord = &getNetIPv6Config, .changeHandler = &changeNetIPv6},
    {.type = 5, .query = QueryForm::handler, .change = ChangeForm::fixed, .changeSize = 512,
     .setRecord = &setPtzRecords, .queryHandler = &queryPtzConfig},
    {.type = 8, .query = QueryForm::record, .querySize = 96, .change = ChangeForm::fixed, .changeSize = 96,
     .record = &kGuiSetRecord},
    {.type = 11, .query = QueryForm::text, .change = ChangeForm::passed, .text = &kMailText},
    {.type = 12, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryExCapture,
     .changeHandler = &changeExCapture},
    {.type = 13, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryPppoe,
     .changeHandler = &changePppoe},
    {.type = 14, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryOldDdns,
     .changeHandler = &changeOldDdns},
    {.type = 15, .query = QueryForm::listed, .querySize = 4624, .change = ChangeForm::fixed, .changeSize = 4624,
     .getRecord = &getSnifferRecords, .setRecord = &setSnifferRecords},
    {.type = 16, .query = QueryForm::handler, .queryHandler = &querySyncChip},
    {.type = 18, .query = QueryForm::record, .querySize = 24, .change = ChangeForm::fixed, .changeSize = 24,
     .record = &kAutoMaintainRecord},
    {.type = 19, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryNtp,
     .changeHandler = &changeNtp},
    {.type = 20, .change = ChangeForm::handler, .changeHandler = &changeLinkBandwidth},
    {.type = 24, .query = QueryForm::handler, .change = ChangeForm::fixed, .changeSize = 32,
     .record = &kDspBitRateRecord, .queryHandler = &queryDspBitRate},
    {.type = 29, .query = QueryForm::text, .change = ChangeForm::passed, .text = &kWaterMarkText},
    {.type = 30, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryVideoMatrix,
     .changeHandler = &changeVideoMatrix},
    {.type = 34, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryCoverConfig,
     .changeHandler = &changeCoverConfig},
    {.type = 35, .query = QueryForm::text, .change = ChangeForm::passed, .getText = &getDHCPConfig,
     .setText = &setDHCPConfig},
    {.type = 37, .query = QueryForm::handler, .change = ChangeForm::fixed, .changeSize = 8580, .record = &kFtpRecord,
     .queryHandler = &queryFtpConfig},
    {.type = 38, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryCamControl,
     .changeHandler = &changeCamControl},
    {.type = 39, .subType = 0, .query = QueryForm::handler, .change = ChangeForm::handler,
     .queryHandler = &queryNetInterface, .changeHandler = &changeWlanIP},
    {.type = 39, .subType = 1, .query = QueryForm::handler, .change = ChangeForm::handler,
     .queryHandler = &queryNetInterfaceType, .changeHandler = &changeDefaultInterface},
    {.type = 40, .query = QueryForm::text, .change = ChangeForm::passed, .text = &kDnsText},
    {.type = 41, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryStorageConfig,
     .changeHandler = &changeStorageConfig},
    {.type = 42, .query = QueryForm::string, .change = ChangeForm::text, .getText = &getRecDownload,
     .setText = &setRecDownload},
    {.type = 43, .query = QueryForm::string, .change = ChangeForm::text, .getText = &getAudioFormat,
     .setText = &setAudioFormat},
    {.type = 44, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryOsdConfig,
     .changeHandler = &changeOsdConfig},
    {.type = 46, .query = QueryForm::record, .querySize = 256, .change = ChangeForm::fixed, .changeSize = 256,
     .record = &kMachineRecord},
    {.type = 49, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryUPnP,
     .changeHandler = &changeUPnP},
    {.type = 60, .query = QueryForm::string, .change = ChangeForm::text, .text = &kAlarmNameText},
    {.type = 61, .query = QueryForm::string, .change = ChangeForm::text, .text = &kAlarmPoleText},
    {.type = 120, .query = QueryForm::listed, .querySize = 8, .change = ChangeForm::fixed, .changeSize = 8,
     .record = &kAlarmCenterRecord},
    {.type = 123, .query = QueryForm::handler, .change = ChangeForm::fixed, .changeSize = 256,
     .setRecord = &setRecordPolicyRecords, .queryHandler = &queryRecordPolicy},
    {.type = 124, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryEventConfig,
     .changeHandler = &changeEventConfig},
    {.type = 125, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryWorkSheetConfig,
     .changeHandler = &changeWorkSheetConfig},
    {.type = 126, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryColorConfig,
     .changeHandler = &changeColorConfig},
    {.type = 127, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryEncodeConfig,
     .changeHandler = &changeEncodeConfig},
    {.type = 129, .query = QueryForm::listed, .querySize = 96, .change = ChangeForm::fixed, .changeSize = 96,
     .record = &k3GFluxRecord},
    {.type = 131, .subType = 0, .query = QueryForm::handler, .change = ChangeForm::handler,
     .queryHandler = &queryWlanConfig, .changeHandler = &changeWlanConfig},
    {.type = 131, .subType = 1, .query = QueryForm::string, .change = ChangeForm::text, .getText = &getWirelessConfig,
     .setText = &setWirelessConfig},
    {.type = 133, .query = QueryForm::text, .change = ChangeForm::passed, .text = &kTransferPolicyText},
    {.type = 134, .subType = 1, .query = QueryForm::handler, .change = ChangeForm::handler,
     .queryHandler = &queryExDevices, .changeHandler = &changeExDevices},
    {.type = 134, .subType = 2, .query = QueryForm::handler, .change = ChangeForm::handler,
     .queryHandler = &queryExDevices, .changeHandler = &changeExDevices},
    {.type = 135, .subType = 0, .query = QueryForm::handler, .queryHandler = &queryWLanDevice},
    {.type = 135, .subType = 1, .query = QueryForm::handler, .queryHandler = &queryWLanDeviceNew},
    {.type = 136, .query = QueryForm::record, .querySize = 512, .change = ChangeForm::fixed, .changeSize = 512,
     .record = &kBackupFormatRecord},
    {.type = 137, .query = QueryForm::listed, .querySize = 64, .change = ChangeForm::fixed, .changeSize = 64,
     .record = &kRtspPortRecord},
    {.type = 140, .query = QueryForm::handler, .change = ChangeForm::text, .setText = &setDDNSConfig,
     .queryHandler = &queryDdnsList},
    {.type = 141, .query = QueryForm::listed, .querySize = 332, .change = ChangeForm::fixed, .changeSize = 332,
     .record = &kSnmpRecord},
    {.type = 142, .query = QueryForm::listed, .querySize = 608, .change = ChangeForm::fixed, .changeSize = 608,
     .record = &kIscsiRecord},
    {.type = 156, .query = QueryForm::listed, .querySize = 256, .change = ChangeForm::fixed, .changeSize = 256,
     .record = &kSnapUploadRecord},
    {.type = 158, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryEmergencyRecord,
     .changeHandler = &changeEmergencyRecord},
    {.type = 190, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryReserved,
     .changeHandler = &changeReserved},
    {.type = 200, .query = QueryForm::handler, .queryHandler = &queryWhiteBalance},
    {.type = 241, .query = QueryForm::text, .change = ChangeForm::passed, .text = &kRegisterText},
    {.type = 247, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &OnQueryDecoderConfig,
     .changeHandler = &OnModDecoderConfig},
    {.type = 0, .subType = anySubType},
};

const std::span<const CommandRow> kBuiltIn(kTypeRows, std::size(kTypeRows) - 1);

std::atomic<const CommandRow*> g_testRows{nullptr};
std::atomic<size_t> g_testCount{0};

}  // namespace

std::span<const CommandRow> configTypeRows()
{
    const CommandRow* rows = g_testRows.load();
    return rows ? std::span<const CommandRow>(rows, g_testCount.load()) : kBuiltIn;
}

void setConfigTypeRowsForTest(std::span<const CommandRow> rows)
{
    g_testCount.store(rows.size());
    g_testRows.store(rows.empty() ? nullptr : rows.data());
}

const CommandRow* findConfigType(uint8_t type, uint8_t subType, bool& typeKnown)
{
    typeKnown = false;
    for (const CommandRow& row : configTypeRows()) {
        if (row.type != type)
            continue;
        typeKnown = true;
        if (row.subType == anySubType || row.subType == subType)
            return &row;
    }
    return nullptr;
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
