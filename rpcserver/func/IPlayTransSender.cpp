#include "rpcserver/func/IPlayTransSender.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Function {

using Local::notImplemented;

bool IPlayTransSender::start(int, TransAddress, int, const PlaybackInfo*, unsigned int*) { return notImplemented(); }
bool IPlayTransSender::stop(unsigned int) { return notImplemented(); }
bool IPlayTransSender::pause(unsigned int) { return notImplemented(); }
bool IPlayTransSender::resume(unsigned int) { return notImplemented(); }
bool IPlayTransSender::setSpeed(unsigned int, float) { return notImplemented(); }
bool IPlayTransSender::getSpeed(unsigned int, float*) { return notImplemented(); }
bool IPlayTransSender::seekBySeconds(unsigned int, int, int) { return notImplemented(); }
bool IPlayTransSender::attachEndMark(EndMarkProc) { return notImplemented(); }
bool IPlayTransSender::detachEndMark(EndMarkProc) { return notImplemented(); }

} // namespace Function
} // namespace Zolva
