#include "rpcserver/media/IVideoStreamPort.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Stream {

using Local::notImplemented;

bool IVideoStreamPort::start(int, int&, std::string&) { return notImplemented(); }
bool IVideoStreamPort::stop(int) { return notImplemented(); }
bool IVideoStreamPort::stopSub(const char*) { return notImplemented(); }
bool IVideoStreamPort::getMediaInfoType(std::string&) { return notImplemented(); }
bool IVideoStreamPort::startSub(int, const char*, uint32_t, DataProc) { return notImplemented(); }

} // namespace Stream
} // namespace Zolva
