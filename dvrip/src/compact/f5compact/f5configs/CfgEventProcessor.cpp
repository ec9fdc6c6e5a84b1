#include "dvrip/src/compact/f5compact/f5configs/CfgEventProcessor.h"

#include "app/local/IConfigManager.h"
#include "app/local/IDevVideoDetect.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DevInfoHelpers.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/compact/f5compact/f5configs/EventCfgConverter.h"
#include "dvrip/src/compact/f5compact/f5configs/F5ConfigTypes.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

const char kCfg2Table[] = "Zolva::DVRIP::CfgEventProcessor::Cfg2Table";
const char kTable2Cfg[] = "Zolva::DVRIP::CfgEventProcessor::Table2Cfg";
const char kCallBack[] = "Zolva::DVRIP::CfgEventProcessor::CallBack";

// The caller word of these submissions: not the local one, so nothing is
// stored.
constexpr int kCallerWord = -1;

// The F5 grid a client is told about, whatever is stored.
constexpr int kReportedRows = 18;
constexpr int kReportedColumns = 22;

bool isSingleInstance(int type)
{
    return type >= f5FirstSingleEvent;
}

// Null, [] and {} hold no entry.
bool isEmptyEntry(const Json::Value& v)
{
    return v.empty();
}

void logShape(const char* function, const char* name, int line)
{
    DVRIP_ERROR("%s::%s:%d stored %s is not of its table's shape!\n", __FILE__, function, line, name);
}

}  // namespace

void CfgEventProcessor::loadDetectCaps(CEventCfgConverter& converter, int channel)
{
    Component::TComPtr<Media::IDevVideoDetect> detect = Component::getComponentInstance<Media::IDevVideoDetect>(
        channel, Component::localClassId, Component::emptyServerInfo);
    if (!detect)
        return;
    Json::Value caps;
    detect->getCaps(caps);
    converter.setDetectCaps(caps);
}

int CfgEventProcessor::Cfg2Table(Json::Value& table, int index, int type)
{
    if (!checkConversion(kCfg2Table, index, type, table))
        return 0;
    Component::TComPtr<Manager::IConfigManager> config = configManager(kCfg2Table);
    if (!config)
        return 0;
    CEventCfgConverter converter;
    int result = 0;
    const char* name = getConfigName(getType());
    Json::Value stored;
    bool got = config->getConfig(name, stored);
    DVRIP_TRACE("%s::%s:%d Cfg2Table type:%d, ret:%d, index;%d\n", __FILE__, kCfg2Table, __LINE__, type, got ? 1 : 0,
                index);

    if (!Utils::jsonIsObjectOrNull(table)) {
        // The request's starting table must take members.
        DVRIP_ERROR("%s::%s:%d the request's table is not an object!\n", __FILE__, kCfg2Table, __LINE__);
    } else if (!isSingleInstance(type)) {
        const Json::Value& entry = Utils::jsonIndex(stored, index);
        if (!Utils::jsonIsArrayOrNull(stored) || !Utils::jsonIsObjectOrNull(entry)) {
            logShape(kCfg2Table, name, __LINE__);
        } else if (static_cast<Json::ArrayIndex>(index) >= stored.size()) {
            DVRIP_TRACE("%s::%s:%d BOOL CfgEventProcessor::Cfg2Table : index invalid!\n", __FILE__, kCfg2Table,
                        __LINE__);
        } else {
            if (type == f5MotionDetect)
                loadDetectCaps(converter, index);
            converter.eventCfg2Table(name, table, entry);
            result = 1;
        }
    } else if (!Utils::jsonIsObjectOrNull(stored)) {
        logShape(kCfg2Table, name, __LINE__);
    } else {
        converter.eventCfg2Table(name, table, stored);
        result = 1;
    }

    if (type == f5MotionDetect && table.isObject()) {
        if (table.isMember("Col"))
            table["Col"] = kReportedColumns;
        if (table.isMember("Row"))
            table["Row"] = kReportedRows;
    }
    return result;
}

int CfgEventProcessor::Table2Cfg(Json::Value& table, int index, int type)
{
    DVRIP_TRACE("%s::%s:%d index=%d, type=%d\n", __FILE__, kTable2Cfg, __LINE__, index, type);
    int limit = type == f5NetAlarm || type == f5Alarm ? getAlarmInCount()
                                                      : CDVRIPMagicBox::instance()->getChannelCount();
    // The entry is kept only when it can be read as one (an object, or
    // nothing at all), at an index the stored table may have.
    bool accepted = type == getType() && index >= 0 && index < limit &&
                    (table.isObject() || isEmptyEntry(table));
    if (!accepted) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        DVRIP_TRACE("%s::%s:%d EventType:%d SetEventCfg Error!\n", __FILE__, kTable2Cfg, __LINE__, type);
        return 0;
    }
    Infra::CGuard guard(m_mutex);
    if (!m_pending.isArray())
        m_pending = Json::Value(Json::arrayValue);
    m_pending[static_cast<Json::ArrayIndex>(index)] = table;
    return 1;
}

void CfgEventProcessor::CallBack(int)
{
    Infra::CGuard guard(m_mutex);
    const char* name = getConfigName(getType());
    Component::TComPtr<Manager::IConfigManager> config = configManager(kCallBack);
    if (!config)
        return;
    Json::Value stored;
    CEventCfgConverter converter;
    if (!isSingleInstance(getType())) {
        config->getConfig(name, stored);
        if (!Utils::jsonIsArrayOrNull(stored)) {
            logShape(kCallBack, name, __LINE__);
            m_pending = Json::Value();
            return;
        }
        for (Json::ArrayIndex i = 0; i < m_pending.size(); ++i) {
            const Json::Value& entry = m_pending[i];
            if (isEmptyEntry(entry))
                continue;
            if (getType() == f5MotionDetect)
                loadDetectCaps(converter, static_cast<int>(i));
            Json::Value& target = stored[i];
            if (!Utils::jsonIsObjectOrNull(target)) {
                logShape(kCallBack, name, __LINE__);
                m_pending = Json::Value();
                return;
            }
            converter.table2EventCfg(target, name, entry);
        }
    } else {
        const Json::Value& first = Utils::jsonIndex(m_pending, 0);
        if (isEmptyEntry(first)) {
            DVRIP_ERROR("%s::%s:%d the table is empty !\n", __FILE__, kCallBack, __LINE__);
            return;
        }
        // The single object is rebuilt from the client's entry alone.
        converter.table2EventCfg(stored, name, first);
    }
    m_pending = Json::Value();
    submit(config, name, stored, kCallerWord);
}

}  // namespace DVRIP
}  // namespace Zolva
