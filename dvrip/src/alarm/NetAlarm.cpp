#include "dvrip/src/alarm/NetAlarm.h"

#include <cstdio>
#include <tuple>

#include "app/local/IConfigManager.h"
#include "app/local/IEventManager.h"
#include "app/local/ILocales.h"
#include "dvrip/src/core/DvripLog.h"
#include "app/local/IAlarm.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace {

Component::TComPtr<Manager::IConfigManager> configManager()
{
    return Component::getLocalInstance<Manager::IConfigManager>();
}

Infra::CTime systemClock()
{
    return Infra::CTime::getCurrentTime();
}

// One section "flag hh:mm:ss-hh:mm:ss"; false unless all seven numbers are
// there (a section that does not parse counts as disabled).
bool parseSection(const Json::Value& text, int numbers[7])
{
    if (!text.isString()) {
        return false;
    }
    const std::string s = text.asString();
    return std::sscanf(s.c_str(), "%d %d:%d:%d-%d:%d:%d", &numbers[0], &numbers[1], &numbers[2], &numbers[3],
                       &numbers[4], &numbers[5], &numbers[6]) == 7;
}

} // namespace

CNetAlarm* CNetAlarm::instance()
{
    static CNetAlarm* alarm = [] {
        static CNetAlarm object;
        object.startTimer();
        return &object;
    }();
    return alarm;
}

CNetAlarm::CNetAlarm()
    : m_timer("NetAlarmTimer"), m_alarmInNUM(0), m_clock(&systemClock), m_observing(false)
{
    Component::TComPtr<Manager::IConfigManager> config = configManager();
    if (config) {
        Json::Value table;
        config->getConfig("NetAlarm", table);
        {
            Infra::CGuard guard(m_mutex);
            m_config = table;
        }
        m_observing = config->attachProc("NetAlarm", Manager::IConfigManager::Proc(&CNetAlarm::onNetAlarmConfig, this));
    }
    setInputCount(static_cast<uint32_t>(Comm::getAlarmInCount()));
}

CNetAlarm::~CNetAlarm()
{
    m_timer.stopAndWait();
    if (m_observing) {
        Component::TComPtr<Manager::IConfigManager> config = configManager();
        if (config) {
            config->detachProc("NetAlarm", Manager::IConfigManager::Proc(&CNetAlarm::onNetAlarmConfig, this), true);
        }
    }
}

void CNetAlarm::setInputCount(uint32_t count)
{
    if (count > maxInputs) {
        // The alarm component reports more inputs than the bit sets hold.
        DVRIP_ERROR("%s:%d,condition \"256 >= m_alarmInNUM\" failed: %u inputs, %d used\n", __FILE__, __LINE__,
                    count, static_cast<int>(maxInputs));
        count = maxInputs;
    }
    Infra::CGuard guard(m_mutex);
    m_alarmInNUM = count;
    m_inputs.reset();
    m_outOfSchedule.reset();
    m_previous.reset();
}

bool CNetAlarm::startTimer()
{
    return m_timer.start(Infra::CTimer::Proc(&CNetAlarm::onTimer, this), 0, 1000, 0, 60000);
}

void CNetAlarm::stopTimer()
{
    m_timer.stopAndWait();
}

void CNetAlarm::onTimer(unsigned int)
{
    dealEvent();
}

bool CNetAlarm::setAlarmState(const uint8_t* states, uint32_t count)
{
    if (states == nullptr) {
        return true;
    }
    Infra::CGuard guard(m_mutex);
    const uint32_t n = count < m_alarmInNUM ? count : m_alarmInNUM;
    for (uint32_t i = 0; i < n; ++i) {
        if (states[i] == 1) {
            m_inputs.set(i);
        } else if (states[i] == 0) {
            m_inputs.reset(i);
        }
    }
    return true;
}

bool CNetAlarm::getActiveInputs(Json::Value& list)
{
    Infra::CGuard guard(m_mutex);
    for (int i = 0; i < maxInputs; ++i) {
        if (!m_inputs.test(i)) {
            continue;
        }
        const Json::Value& entry = Utils::jsonIndex(m_config, i);
        if (Utils::jsonGetBool(entry, "Enable") &&
            isInTimeSection(Utils::jsonPath(entry, "EventHandler.TimeSection"))) {
            list.append(i);
        }
    }
    return true;
}

void CNetAlarm::onNetAlarmConfig(const Json::Value& table, int&)
{
    Infra::CGuard guard(m_mutex);
    m_config = table;
}

bool CNetAlarm::isInTimeSection(const Json::Value& sections) const
{
    const Infra::CTime now = m_clock.load()();
    Json::ArrayIndex row = static_cast<Json::ArrayIndex>(now.weekday);
    const Json::ArrayIndex rows = sections.isArray() ? sections.size() : 0;
    if (rows == 8) {
        Component::TComPtr<Manager::ILocales> locales = Component::getLocalInstance<Manager::ILocales>();
        if (locales && locales->isHoliday(now)) {
            row = 7;
        }
    }
    if (row >= rows) {
        return false;
    }
    const Json::Value& day = sections[row];
    if (!day.isArray()) {
        return false;
    }
    const auto at = std::make_tuple(now.hour, now.minute, now.second);
    for (Json::ArrayIndex i = 0; i < day.size() && i < 6; ++i) {
        int n[7];
        if (!parseSection(day[i], n) || n[0] == 0) {
            continue;
        }
        if (std::make_tuple(n[1], n[2], n[3]) <= at && at < std::make_tuple(n[4], n[5], n[6])) {
            return true;
        }
    }
    return false;
}

void CNetAlarm::dealEvent()
{
    Component::TComPtr<Manager::IEventManager> events = Component::getLocalInstance<Manager::IEventManager>();
    if (!events) {
        DVRIP_ERROR("%s::%s:%d Failed to get event manager component!\n", __FILE__, __func__, __LINE__);
        return;
    }
    std::bitset<maxInputs> previous;
    std::bitset<maxInputs> current;
    Json::Value table;
    uint32_t count;
    {
        Infra::CGuard guard(m_mutex);
        previous = m_previous;
        current = m_inputs;
        table = m_config;
        count = m_alarmInNUM;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const Json::Value& entry = Utils::jsonIndex(table, i);
        const bool valid =
            isInTimeSection(Utils::jsonPath(entry, "EventHandler.TimeSection")) && Utils::jsonGetBool(entry, "Enable");
        const Json::Value& handler = Utils::jsonMember(entry, "EventHandler");
        const bool p = previous.test(i);
        const bool c = current.test(i);
        bool stopped;
        {
            Infra::CGuard guard(m_mutex);
            stopped = m_outOfSchedule.test(i);
        }
        int action = -1;
        if (p && !valid && !stopped) {
            DVRIP_TRACE(" TimeSections is not valid need send Nofity: AlarmNet stop channel: %d, %s,%d\n",
                        static_cast<int>(i), __FILE__, __LINE__);
            action = Manager::IEventManager::actionStop;
            stopped = true;
        } else if (p && !c && stopped) {
            // Switched off while already reported stopped: nothing more to
            // report, and a later switch-on starts from a clean state.
            stopped = false;
        } else if (p && valid && stopped) {
            DVRIP_TRACE(" TimeSections is valid need send Nofity: AlarmNet start channel: %d, %s,%d\n",
                        static_cast<int>(i), __FILE__, __LINE__);
            action = Manager::IEventManager::actionStart;
            stopped = false;
        } else if (p && !c && valid && !stopped) {
            DVRIP_TRACE("send Nofity: AlarmNet stop channel: %d, %s,%d\n", static_cast<int>(i), __FILE__, __LINE__);
            action = Manager::IEventManager::actionStop;
        } else if (!p && c && valid) {
            DVRIP_TRACE("send Nofity: AlarmNet start channel: %d, %s,%d\n", static_cast<int>(i), __FILE__, __LINE__);
            action = Manager::IEventManager::actionStart;
        }
        {
            Infra::CGuard guard(m_mutex);
            m_outOfSchedule.set(i, stopped);
        }
        if (action >= 0) {
            events->notify("AlarmNet", static_cast<int>(i), action, &handler, &handler);
        }
    }
    Infra::CGuard guard(m_mutex);
    m_previous = current;
}

} // namespace DVRIP
} // namespace Zolva
