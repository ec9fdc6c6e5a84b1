#include "rpcserver/func/IMonitorTransSender.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Function {

using Local::notImplemented;

bool IMonitorTransSender::start(int, TransAddress, int, const MonitorStreamFormat*, unsigned int*)
{
    return notImplemented();
}
bool IMonitorTransSender::setIFrame(unsigned int) { return notImplemented(); }
bool IMonitorTransSender::stop(unsigned int) { return notImplemented(); }

} // namespace Function
} // namespace Zolva
