#include "dvrip/src/compact/f5compact/f5configs/CfgValueBaseProcessor.h"

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/f5compact/f5configs/F5ConfigTypes.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace DVRIP {

namespace {
const char kCheckFunction[] = "Zolva::DVRIP::CCfgValueBaseProcessor::CheckRequest";
}

void CCfgValueBaseProcessor::setType(int type)
{
    m_type = type >= 0 && type < f5TypeCount ? type : -1;
}

int CCfgValueBaseProcessor::CheckRequest(int type, int index, const Json::Value&)
{
    if (type != m_type) {
        DVRIP_ERROR("%s::%s:%d This ExtCfgInfoProcessor just handles type :%d\n", __FILE__, kCheckFunction,
                    __LINE__, m_type);
        return 0;
    }
    bool alarmType = type == f5NetAlarm || type == f5Alarm;
    bool ok = index >= 0 && (alarmType ? index < getAlarmInCount()
                                       : index < CDVRIPMagicBox::instance()->getChannelCount());
    if (!ok) {
        DVRIP_ERROR("%s::%s:%d Check table.index error!\n", __FILE__, kCheckFunction, __LINE__);
        return 0;
    }
    return 1;
}

bool CCfgValueBaseProcessor::checkConversion(const char* function, int index, int type, const Json::Value& table)
{
    DVRIP_TRACE("%s::%s:%d ,index=%d, type=%d\n", __FILE__, function, __LINE__, index, type);
    if (CheckRequest(type, index, table) == 0) {
        DVRIP_ERROR("%s::%s:%d CheckRequest failed, index=%d, type=%d\n", __FILE__, function, __LINE__, index,
                    type);
        return false;
    }
    return true;
}

Component::TComPtr<Manager::IConfigManager> CCfgValueBaseProcessor::configManager(const char* function,
                                                                                  const char* what)
{
    Component::TComPtr<Manager::IConfigManager> config = Component::getLocalInstance<Manager::IConfigManager>();
    if (!config)
        logGetFailure(function, what);
    return config;
}

bool CCfgValueBaseProcessor::readStored(const Component::TComPtr<Manager::IConfigManager>& config, const char* name,
                                        Json::Value& table, const char* function, const char* what)
{
    if (config->getConfig(name, table) && !table.isNull())
        return true;
    logGetFailure(function, what);
    return false;
}

void CCfgValueBaseProcessor::logGetFailure(const char* function, const char* what)
{
    DVRIP_ERROR("%s::%s:%d Failed to get %s!\n", __FILE__, function, __LINE__, what);
}

bool CCfgValueBaseProcessor::submit(const Component::TComPtr<Manager::IConfigManager>& config, const char* name,
                                    const Json::Value& table, int callerWord)
{
    return config->setConfig(name, table, callerWord, Manager::IConfigManager::defaultFlags);
}

}  // namespace DVRIP
}  // namespace Zolva
