// Comm::IAlarm ("Alarm"): the device's alarm inputs and outputs. No
// component of this device implements it (so it has no alarm inputs);
// callers look it up and take their failure path when it is missing. Every
// operation but getInSlots answers "not implemented" (0x10030010) unless a
// component overrides it.
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Comm {

// What getExAlarmBoxCaps fills: the counts of one extension alarm box; the
// rest of the 64 bytes is reserved.
struct ExAlarmBoxCaps {
    int16_t alarmIn;
    int16_t alarmOut;
    int16_t remote;
    uint8_t reserved[58];
};
static_assert(sizeof(ExAlarmBoxCaps) == 64, "ExAlarmBoxCaps is 64 bytes");

class IAlarm : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Alarm"; }

    // Number of alarm inputs.
    virtual bool getInSlots(int& count) = 0;
    // Number of alarm outputs.
    virtual bool getOutSlots(int& count);
    // The on/off states of the alarm inputs and outputs, bit i for slot i.
    virtual bool getInState(uint32_t& mask);
    virtual bool getOutState(uint32_t& mask);
    // The extended (wireless) devices: "AlarmOut", the number of extended
    // alarm outputs, and "Remote", the number of remote controls.
    virtual bool getExAlarmCaps(Json::Value& caps);
    virtual bool getAlarmCaps(Json::Value& caps);
    virtual bool getChannelsState(const Json::Value& condition, Json::Value& states);
    // pwd is the user's password in clear: never store or log it.
    virtual bool setArmMode(const char* pwd, const char* mode, const char* profile, Json::Value& detail);
    virtual bool setBypassMode(const char* pwd, const char* mode, const Json::Value& channels);
    virtual bool getBypassMode(const Json::Value& channels, Json::Value& modes);
    virtual bool getActivateDefenceArea(unsigned count, Json::Value& defenceAreas);
    virtual bool startAlarmBell(unsigned channel);
    virtual bool stopAlarmBell(unsigned channel);
    virtual bool addressBinding(int deviceType, int index);
    virtual bool getArmMode(Json::Value& armMode);
    virtual bool getAllInSlots(Json::Value& inputs);
    virtual bool getAllOutSlots(Json::Value& outputs);
    virtual bool getAlarmInChannels(Json::Value& channels);
    virtual bool getExAlarmChannels(int inCount, int outCount, Json::Value& in, Json::Value& out);
    virtual bool setSilentAlarm();
    virtual bool setSoundAlarm();
    virtual bool getExAlarmBoxCaps(int channel, ExAlarmBoxCaps& caps);
};

// The alarm-input count of the "Alarm" component; 0 without one.
int getAlarmInCount();
// The alarm-output count of the "Alarm" component; 0 without one.
int getAlarmOutCount();

} // namespace Comm
} // namespace Zolva
