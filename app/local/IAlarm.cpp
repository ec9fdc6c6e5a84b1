#include "app/local/IAlarm.h"

#include <json/value.h>

#include "app/local/NotImplemented.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace Comm {

namespace {

// The local alarm component's count of one kind of slots; 0 without one.
int slotCount(bool (IAlarm::*slots)(int&))
{
    Component::TComPtr<IAlarm> alarm = Component::getLocalInstance<IAlarm>();
    int count = 0;
    if (!alarm || !(alarm.get()->*slots)(count) || count < 0) {
        return 0;
    }
    return count;
}

} // namespace

int getAlarmInCount() { return slotCount(&IAlarm::getInSlots); }

int getAlarmOutCount() { return slotCount(&IAlarm::getOutSlots); }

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

} // namespace Comm
} // namespace Zolva
