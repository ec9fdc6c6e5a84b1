#include "dvrip/src/live/VideoMonitor.h"

#include <atomic>

#include "dvrip/src/live/CaptureHelper.h"
#include "dvrip/src/core/NetWorkService.h"
#include "nettransmit/Transmit.h"

namespace Zolva {
namespace DVRIP {

namespace {

void installMonitorFilter(conn* c)
{
    RegisterVideoMonitorFilter(c);
}

int initTransmit(int threads, int maxBufLen, int slot, int priority, int policy, int unused)
{
    return NetTransmit::InitTransmit(threads, maxBufLen, slot, priority, policy, unused);
}

}  // namespace

void initVideoMonitor()
{
    static std::atomic<bool> done{false};
    if (done.exchange(true))
        return;
    CNetWorkService::setTransmitInitProc(&initTransmit);
    CNetWorkService::addConnectionFilterInstaller(&installMonitorFilter);
}

}  // namespace DVRIP
}  // namespace Zolva
