#include "dvrip/src/compact/f5compact/f5configs/CfgRecordProcessor.h"

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/f5compact/f5configs/F5ConfigTypes.h"
#include "dvrip/src/compact/f5compact/f5configs/F5Json.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

using F5Json::copyMember;
using F5Json::isBool;
using F5Json::isInt;

const char kTableName[] = "Record";

}  // namespace

Component::TComPtr<Manager::IConfigManager> CfgRecordProcessor::readRecord(const char* function, Json::Value& table,
                                                                           int index, int type, Json::Value& stored)
{
    if (!checkConversion(function, index, type, table) || type != f5Record)
        return nullptr;
    Component::TComPtr<Manager::IConfigManager> config = configManager(function);
    if (!config)
        return nullptr;
    if (!readStored(config, kTableName, stored, function, "record config"))
        return nullptr;
    return config;
}

int CfgRecordProcessor::Cfg2Table(Json::Value& table, int index, int type)
{
    Json::Value stored;
    if (!readRecord("Zolva::DVRIP::CfgRecordProcessor::Cfg2Table", table, index, type, stored))
        return 0;
    return Cfg2RecordTable(table, index, stored) ? 1 : 0;
}

int CfgRecordProcessor::Table2Cfg(Json::Value& table, int index, int type)
{
    Json::Value stored;
    Component::TComPtr<Manager::IConfigManager> config =
        readRecord("Zolva::DVRIP::CfgRecordProcessor::Table2Cfg", table, index, type, stored);
    if (!config)
        return 0;
    // A table of another shape (hand-edited) is not merged into, nor sent on.
    if (!RecordTable2Cfg(table, index, stored))
        return 0;
    submit(config, kTableName, stored, 0);
    return 1;
}

bool CfgRecordProcessor::Cfg2RecordTable(Json::Value& table, int index, const Json::Value& stored)
{
    int channels = CDVRIPMagicBox::instance()->getChannelCount();
    const Json::Value& element = Utils::jsonIndex(stored, index);
    if (!stored.isArray() || stored.size() < static_cast<Json::ArrayIndex>(channels) || index < 0 ||
        !Utils::jsonIsObjectOrNull(element)) {
        DVRIP_ERROR("%s::%s:%d Record format is invalid!\n", __FILE__,
                    "Zolva::DVRIP::CfgRecordProcessor::Cfg2RecordTable", __LINE__);
        return false;
    }
    Json::Value entry(Json::objectValue);
    entry["Chn"] = index + 1;
    copyMember(element, "TimeSection", &entry, "TimeSection", nullptr);
    copyMember(element, "PreRecord", &entry, "PreRec", &isInt);
    copyMember(element, "Redundancy", &entry, "RedundancyEn", &isBool);
    copyMember(element, "Stream", &entry, "Stream", &isInt);
    table = entry;
    return true;
}

bool CfgRecordProcessor::RecordTable2Cfg(const Json::Value& table, int, Json::Value& stored)
{
    if (!stored.isArray())
        return false;
    const Json::Value& chn = Utils::jsonMember(table, "Chn");
    if (!Utils::jsonIsSignedInt32(chn))
        return true;
    int64_t n = chn.asInt64();
    if (n < 1 || n > CDVRIPMagicBox::instance()->getChannelCount())
        return true;
    Json::Value& element = stored[static_cast<Json::ArrayIndex>(n - 1)];
    if (!Utils::jsonIsObjectOrNull(element))
        return false;
    copyMember(table, "TimeSection", &element, "TimeSection", nullptr);
    copyMember(table, "PreRec", &element, "PreRecord", &isInt);
    copyMember(table, "RedundancyEn", &element, "Redundancy", &isBool);
    copyMember(table, "Stream", &element, "Stream", &isInt);
    return true;
}

}  // namespace DVRIP
}  // namespace Zolva
