// An alarm component of the test's own (Comm::IAlarm, which this device
// lacks): as many alarm inputs and outputs as the test sets. Register it
// with TFakeFactory.
#pragma once

#include "app/local/IAlarm.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIPTest {

class CFakeAlarm : public TFake<Comm::IAlarm> {
public:
    explicit CFakeAlarm(int alarmInputs = 0, int alarmOutputs = 0) : inputs(alarmInputs), outputs(alarmOutputs) {}
    bool getInSlots(int& n) override
    {
        n = inputs;
        return true;
    }
    bool getOutSlots(int& n) override
    {
        n = outputs;
        return true;
    }
    int inputs;
    int outputs;
};

}  // namespace DVRIPTest
}  // namespace Zolva
