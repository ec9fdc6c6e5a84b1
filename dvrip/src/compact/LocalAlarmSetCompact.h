// CLocalAlarmSetCompact: the local alarm inputs and outputs (0x23) over the
// configuration tables "Alarm" (per input "Enable") and "AlarmOut" (per
// output "Mode"); the numbers of inputs and outputs come from the alarm
// component (Comm::IAlarm). DVRIP output modes 1, 0, 2 are the stored
// modes 0, 1, 2.
//
// One static object for the process (its destroy does nothing); no state.
#pragma once

#include "dvrip/src/compact/ILocalAlarmSetCompact.h"

namespace Zolva {
namespace DVRIP {

class CLocalAlarmSetCompact : public Zolva2ProtocolCompact::ILocalAlarmSetCompact {
public:
    void destroy() override {}
    Infra::CVersion getVersion() override;

    bool getAlarmInEnable(uint8_t* states, int32_t& count) override;
    bool getAlarmOutState(uint8_t* states, int32_t& count, uint8_t& hasOutputs) override;
    bool setAlarmInEnable(const uint8_t* states, int32_t& count) override;
    bool setAlarmOutState(const uint8_t* states, int32_t& count) override;
    bool getAlarmOutMode(uint8_t* modes, int32_t& count) override;
    bool setAlarmOutMode(const uint8_t* modes, int32_t& count) override;
};

// Constructs the factory once (registered as
// "Zolva2ProtocolCompact::ILocalAlarmSetCompact" for "Local").
void initLocalAlarmSetCompactFactory();

}  // namespace DVRIP
}  // namespace Zolva
