#include "app/local/IAlarm.h"

#include <json/value.h>

#include "app/local/NotImplemented.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace Comm {

int getAlarmInCount()
{
    Component::TComPtr<IAlarm> alarm = Component::getLocalInstance<IAlarm>();
    int count = 0;
    if (!alarm || !alarm->getInSlots(count) || count < 0) {
        return 0;
    }
    return count;
}

using Local::notImplemented;

bool IAlarm::getOutSlots(int&) { return notImplemented(); }
bool IAlarm::getInState(uint32_t&) { return notImplemented(); }
bool IAlarm::getOutState(uint32_t&) { return notImplemented(); }
bool IAlarm::getExAlarmCaps(Json::Value&) { return notImplemented(); }
bool IAlarm::getAlarmCaps(Json::Value&) { return notImplemented(); }
bool IAlarm::getChannelsState(const Json::Value&, Json::Value&) { return notImplemented(); }
bool IAlarm::setArmMode(const char*, const char*, const char*, Json::Value&) { return notImplemented(); }
bool IAlarm::setBypassMode(const char*, const char*, const Json::Value&) { return notImplemented(); }
bool IAlarm::getBypassMode(const Json::Value&, Json::Value&) { return notImplemented(); }
bool IAlarm::getActivateDefenceArea(unsigned, Json::Value&) { return notImplemented(); }
bool IAlarm::startAlarmBell(unsigned) { return notImplemented(); }
bool IAlarm::stopAlarmBell(unsigned) { return notImplemented(); }
bool IAlarm::addressBinding(int, int) { return notImplemented(); }
bool IAlarm::getArmMode(Json::Value&) { return notImplemented(); }
bool IAlarm::getAllInSlots(Json::Value&) { return notImplemented(); }
bool IAlarm::getAllOutSlots(Json::Value&) { return notImplemented(); }
bool IAlarm::getAlarmInChannels(Json::Value&) { return notImplemented(); }
bool IAlarm::getExAlarmChannels(int, int, Json::Value&, Json::Value&) { return notImplemented(); }
bool IAlarm::setSilentAlarm() { return notImplemented(); }
bool IAlarm::setSoundAlarm() { return notImplemented(); }
bool IAlarm::getExAlarmBoxCaps(int, ExAlarmBoxCaps&) { return notImplemented(); }

int getAlarmOutCount()
{
    Component::TComPtr<IAlarm> alarm = Component::getLocalInstance<IAlarm>();
    int count = 0;
    if (!alarm || !alarm->getOutSlots(count) || count < 0) {
        return 0;
    }
    return count;
}

} // namespace Comm
} // namespace Zolva
