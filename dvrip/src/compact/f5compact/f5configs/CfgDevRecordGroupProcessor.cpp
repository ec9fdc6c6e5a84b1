#include "dvrip/src/compact/f5compact/f5configs/CfgDevRecordGroupProcessor.h"

#include <string>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/ILogicDeviceManager.h"
#include "app/local/IRecordManager.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/f5compact/f5configs/F5Json.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

using F5Json::copyMember;
using F5Json::isString;
using Utils::jsonMember;

const char kCfg2Table[] = "Zolva::DVRIP::CfgDevRecordGroupProcessor::Cfg2Table";

}  // namespace

CfgDevRecordGroupProcessor::CfgDevRecordGroupProcessor(int type)
{
    setType(type);
    DVRIP_TRACE("CfgDevRecordGroupProcessor  Construct\n");
}

void CfgDevRecordGroupProcessor::CallBack(int)
{
    DVRIP_TRACE("CfgDevRecordGroupProcessor test\n");
}

int CfgDevRecordGroupProcessor::Cfg2Table(Json::Value& table, int index, int type)
{
    if (!checkConversion(kCfg2Table, index, type, table))
        return 0;
    Component::TComPtr<DeviceManager::ILogicDeviceManager> devices =
        Component::getLocalInstance<DeviceManager::ILogicDeviceManager>();
    if (!devices) {
        logGetFailure(kCfg2Table, "logic device manager component");
        return 0;
    }
    Component::TComPtr<Manager::IConfigManager> config = configManager(kCfg2Table, "config manager component");
    if (!config)
        return 0;
    Json::Value groups;
    if (!readStored(config, "StorageGroup", groups, kCfg2Table, "record group"))
        return 0;
    if (!groups.isArray()) {
        DVRIP_ERROR("%s::%s:%d Record group config!\n", __FILE__, kCfg2Table, __LINE__);
        return 0;
    }
    Json::Value videoIn;
    if (!readStored(config, "VideoIn", videoIn, kCfg2Table, "video in config"))
        return 0;
    const int channels = CDVRIPMagicBox::instance()->getChannelCount();
    if (!videoIn.isArray() || static_cast<int64_t>(videoIn.size()) < channels) {
        DVRIP_ERROR("%s::%s:%d invalid video in config format!\n", __FILE__, kCfg2Table, __LINE__);
        return 0;
    }
    Component::TComPtr<Record::IRecordManager> recorder = Component::getLocalInstance<Record::IRecordManager>();
    if (!recorder) {
        logGetFailure(kCfg2Table, "record manager component");
        return 0;
    }
    if (!Utils::jsonIsArrayOrNull(table))
        table = Json::Value(Json::arrayValue);

    for (int i = 0; i < channels; ++i) {
        Json::Value camera;
        if (!devices->getCameraInfo(i, camera)) {
            DVRIP_WARN("%s::%s:%d get camera info failed! channel:%d\n", __FILE__, kCfg2Table, __LINE__, i);
            continue;
        }
        if (!camera.isObject() || !jsonMember(camera, "Name").isString() ||
            !Utils::jsonIsObjectOrNull(jsonMember(camera, "DeviceInfo"))) {
            DVRIP_WARN("%s::%s:%d camera info format is invalid!\n", __FILE__, kCfg2Table, __LINE__);
            continue;
        }
        // Each channel starts afresh: what one channel's sources lack must
        // not show another channel's values.
        Json::Value record(Json::objectValue);
        record["DevName"] = camera["Name"];
        copyMember(jsonMember(camera, "DeviceInfo"), "Address", &record, "DevIP", &isString);
        record["ChanID"] = std::to_string(i);
        copyMember(videoIn[i], "Address", &record, "ChanName", &isString);
        if (static_cast<Json::ArrayIndex>(i) < groups.size())
            record["StoragePosition"] = jsonMember(groups[i], "GroupName");
        bool recording = false;
        recorder->getState(i, recording);
        record["Status"] = recording ? 1 : 2;
        Json::Value element(Json::objectValue);
        element["DevRecord"] = record;
        table[i] = element;
    }
    return 1;
}

}  // namespace DVRIP
}  // namespace Zolva
