// CTimeManagerCompact: sets the device time (0x24) through the client of
// the login that asks (the thread's current client, made current by the
// handler's call through its compact pointer). The time is handed over at
// the start of the next whole second, one second on.
//
// One static object for the process (its destroy does nothing); no state.
// Blocks the calling thread for up to a second.
#pragma once

#include "dvrip/src/compact/ITimeManagerCompact.h"

namespace Zolva {
namespace DVRIP {

class CTimeManagerCompact : public Zolva2ProtocolCompact::ITimeManagerCompact {
public:
    typedef void (*Sleep)(unsigned int milliseconds);

    void destroy() override {}
    Infra::CVersion getVersion() override;

    // False for a year outside 2000..2037, without a current client, or
    // when the client does not take the time.
    bool setSystemTime(const Infra::CTime& time) override;
    bool acceptTimeRequest(int32_t unused) override;

    // The wait before the hand-over; null restores the real one. For tests.
    static void setSleep(Sleep sleep);
};

// Constructs the factory once (registered as
// "Zolva2ProtocolCompact::TimeManagerCompact" for "Local").
void initTimeManagerCompactFactory();

}  // namespace DVRIP
}  // namespace Zolva
