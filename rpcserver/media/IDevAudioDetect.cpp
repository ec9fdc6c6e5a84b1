#include "rpcserver/media/IDevAudioDetect.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Media {

using Local::notImplemented;

bool IDevAudioDetect::attachDetectData(EventProc) { return notImplemented(); }
bool IDevAudioDetect::detachDetectData(EventProc) { return notImplemented(); }
bool IDevAudioDetect::getCaps(Json::Value&) { return notImplemented(); }

} // namespace Media
} // namespace Zolva
