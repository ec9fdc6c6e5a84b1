// The DVRIP connection core as a hostile peer meets it: one loopback
// connection per input, carrying whatever the input holds (header framing,
// commands before login, login, control and device-information requests),
// split into chunks the input chooses, then a write shutdown. The real
// login and command handlers answer; a crash, a sanitizer report or a hang
// is a finding.
#include "fuzz/support/FuzzDevice.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VlFuzz::startDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VlFuzz::playOverLoopback(VlFuzz::startDevice().dvrip, data, size);
    return 0;
}
