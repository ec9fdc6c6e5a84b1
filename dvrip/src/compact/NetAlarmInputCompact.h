// CNetAlarmInputCompact: switches the device's network alarm inputs (0x1A)
// through the DVRIP network-alarm object, which has its own lock.
//
// One static object for the process (its destroy does nothing); no state.
#pragma once

#include "dvrip/src/compact/INetAlarmInputCompact.h"

namespace Zolva {
namespace DVRIP {

class CNetAlarmInputCompact : public Zolva2ProtocolCompact::INetAlarmInputCompact {
public:
    void destroy() override {}
    Infra::CVersion getVersion() override;

    // Byte i: 1 switches input i on, 0 off, any other value leaves it;
    // bytes past the device's inputs are ignored. Always true.
    bool setNetAlarmInput(const uint8_t* states, uint32_t length) override;
};

// Constructs the factory once (registered as
// "Zolva2ProtocolCompact::INetAlarmInputCompact" for "Local").
void initNetAlarmInputCompactFactory();

}  // namespace DVRIP
}  // namespace Zolva
