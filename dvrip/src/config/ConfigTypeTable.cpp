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
#include "dvrip/src/config/ExDeviceRecords.h"
#include "dvrip/src/config/GeneralRecords.h"
#include "dvrip/src/config/InterfaceHandlers.h"
#include "dvrip/src/config/NetServiceHandlers.h"
#include "dvrip/src/config/NetworkRecords.h"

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
    {.type = 14, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryOldDdns,
     .changeHandler = &changeOldDdns},
    {.type = 19, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryNtp,
     .changeHandler = &changeNtp},
    {.type = 34, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryCoverConfig,
     .changeHandler = &changeCoverConfig},
    {.type = 39, .subType = 0, .query = QueryForm::handler, .change = ChangeForm::handler,
     .queryHandler = &queryNetInterface, .changeHandler = &changeWlanIP},
    {.type = 39, .subType = 1, .query = QueryForm::handler, .change = ChangeForm::handler,
     .queryHandler = &queryNetInterfaceType, .changeHandler = &changeDefaultInterface},
    {.type = 49, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryUPnP,
     .changeHandler = &changeUPnP},
    {.type = 124, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryEventConfig,
     .changeHandler = &changeEventConfig},
    {.type = 125, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryWorkSheetConfig,
     .changeHandler = &changeWorkSheetConfig},
    {.type = 126, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryColorConfig,
     .changeHandler = &changeColorConfig},
    {.type = 127, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryEncodeConfig,
     .changeHandler = &changeEncodeConfig},
    {.type = 134, .subType = 1, .query = QueryForm::handler, .change = ChangeForm::handler,
     .queryHandler = &queryExDevices, .changeHandler = &changeExDevices},
    {.type = 134, .subType = 2, .query = QueryForm::handler, .change = ChangeForm::handler,
     .queryHandler = &queryExDevices, .changeHandler = &changeExDevices},
    {.type = 135, .subType = 0, .query = QueryForm::handler, .queryHandler = &queryWLanDevice},
    {.type = 135, .subType = 1, .query = QueryForm::handler, .queryHandler = &queryWLanDeviceNew},
    {.type = 136, .query = QueryForm::record, .querySize = 512, .change = ChangeForm::fixed, .changeSize = 512,
     .record = &kBackupFormatRecord},
    {.type = 140, .query = QueryForm::handler, .change = ChangeForm::text, .setText = &setDDNSConfig,
     .queryHandler = &queryDdnsList},
    {.type = 158, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryEmergencyRecord,
     .changeHandler = &changeEmergencyRecord},
    {.type = 200, .query = QueryForm::handler, .queryHandler = &queryWhiteBalance},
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
