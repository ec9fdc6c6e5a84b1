// Comm::IAlarm ("Alarm"): the device's alarm inputs and outputs. No
// component of this device implements it (so it has no alarm inputs);
// callers look it up and take their failure path when it is missing. Only
// the operations that callers here use are declared.
#pragma once

#include <cstdint>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Comm {

class IAlarm : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "Alarm"; }

    // Number of alarm inputs.
    virtual bool getAlarmInCount(int& count) = 0;
    // Number of alarm outputs; not implemented by default (0x10030010).
    virtual bool getAlarmOutCount(int& count);
    // The extended (wireless) devices: "AlarmOut", the number of extended
    // alarm outputs, and "Remote", the number of remote controls. Not
    // implemented by default (0x10030010).
    virtual bool getExAlarmCaps(Json::Value& caps);
    // The on/off states of the alarm outputs, bit i for output i. Not
    // implemented by default (0x10030010).
    virtual bool getOutState(uint32_t& mask);
};

// The alarm-input count of the "Alarm" component; 0 without one.
int getAlarmInCount();
// The alarm-output count of the "Alarm" component; 0 without one.
int getAlarmOutCount();

} // namespace Comm
} // namespace Zolva
