#include "dvrip/src/config/ExDeviceRecords.h"

#include <vector>

#include <json/value.h>

#include "dvrip/src/core/DvripLog.h"
#include "app/local/IAlarm.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/RecordEngine.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

constexpr uint32_t kRecordSize = 160;
constexpr int kNotRead = 0x40;
constexpr int kWrongSize = 4;
// More devices than a reply could carry are no answer at all.
constexpr uint64_t kMaxReplyBytes = 16u << 20;

const TableSpec kAlarmOutTables[] = {{"ExAlarmOut"}};
const FieldSpec kAlarmOutFields[] = {
    Field::text(0, 64, "ExAlarmOut[{ch}].Address"),
    Field::text(64, 64, "ExAlarmOut[{ch}].Name"),
};

const TableSpec kRemoteTables[] = {{"ExRemoteCtrl"}};
const FieldSpec kRemoteFields[] = {
    Field::text(0, 64, "ExRemoteCtrl[{ch}].Address"),
    Field::text(64, 64, "ExRemoteCtrl[{ch}].Name"),
};

struct ExDeviceKind {
    uint8_t subType;
    const RecordSpec* record;
    const char* capability;
    const char* queryOperation;
    const char* changeOperation;
};

}  // namespace

const RecordSpec kExAlarmOutRecord{"ExAlarmOut", kRecordSize, kAlarmOutTables, kAlarmOutFields, kRecordSize};
const RecordSpec kExRemoteCtrlRecord{"ExRemoteCtrl", kRecordSize, kRemoteTables, kRemoteFields, kRecordSize};

namespace {

const ExDeviceKind kKinds[] = {
    {1, &kExAlarmOutRecord, "AlarmOut", "Zolva::DVRIP::CmdsConfigUpdate::OnQueryWiAlarmOutCfg",
     "Zolva::DVRIP::CmdsConfigUpdate::OnModWiAlarmOutCfg"},
    {2, &kExRemoteCtrlRecord, "Remote", "Zolva::DVRIP::CmdsConfigUpdate::OnQueryRemoteControlCfg",
     "Zolva::DVRIP::CmdsConfigUpdate::OnModRemoteControlCfg"},
};

const ExDeviceKind* kindOf(uint8_t subType)
{
    for (const ExDeviceKind& kind : kKinds)
        if (kind.subType == subType)
            return &kind;
    return nullptr;
}

// The number of devices of a kind; false without the alarm component.
bool deviceCount(const ExDeviceKind& kind, uint32_t& count)
{
    Component::TComPtr<Comm::IAlarm> alarm = Component::getLocalInstance<Comm::IAlarm>();
    if (!alarm) {
        DVRIP_TRACE("%s(%d)--", __FILE__, __LINE__);
        return false;
    }
    Json::Value caps;
    alarm->getExAlarmCaps(caps);
    count = static_cast<uint32_t>(Utils::jsonToWidth(Utils::jsonMember(caps, kind.capability), 32));
    return true;
}

}  // namespace

int queryExDevices(ConfigRequest& request)
{
    const ExDeviceKind* kind = kindOf(request.subType());
    uint32_t n = 0;
    if (kind == nullptr || !deviceCount(*kind, n) || static_cast<uint64_t>(n) * kRecordSize > kMaxReplyBytes)
        return -1;
    CConfigAccess access(kind->queryOperation);
    if (!access)
        return -1;
    const char* name = kind->record->tables[0].name;
    Json::Value tables(Json::objectValue);
    if (!access.read(name, tables[name]))
        return kNotRead;
    // The header goes out with all its records or not at all.
    std::vector<uint8_t> records(static_cast<size_t>(n) * kRecordSize, 0);
    if (n > 0 && recordFromTables(*kind->record, tables, records.data(), records.size(), -1, static_cast<int>(n)) != 0)
        return 1;
    request.reply[24] = kind->subType;
    request.appendRecord(records.data(), static_cast<uint32_t>(records.size()));
    return 0;
}

int changeExDevices(ConfigRequest& request)
{
    // Without the alarm component nothing can be changed: a failure, not
    // the acceptance a dropped result would give.
    const ExDeviceKind* kind = kindOf(request.subType());
    uint32_t n = 0;
    if (kind == nullptr || !deviceCount(*kind, n))
        return 1;
    CConfigAccess access(kind->changeOperation);
    if (!access)
        return 1;
    const char* name = kind->record->tables[0].name;
    Json::Value tables(Json::objectValue);
    if (!access.read(name, tables[name]))
        return kNotRead;
    if (request.extLength != static_cast<uint64_t>(n) * kRecordSize)
        return kWrongSize;
    if (n > 0 && recordToTables(*kind->record, request.ext, request.extLength, tables, -1, static_cast<int>(n)) != 0)
        return 1;
    access.write(name, tables[name]);
    return access.result();
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
