#include "rpcserver/media/ILensManager.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Media {

using Local::notImplemented;

bool ILensManager::curveAdjust(int, const char*) { return notImplemented(); }
bool ILensManager::setLensParam(int, const LensParam&) { return notImplemented(); }
bool ILensManager::getLensParam(int, LensParam&) { return notImplemented(); }
bool IVideoProcessManager::getCaps(int, const char*, Json::Value&) { return notImplemented(); }

} // namespace Media
} // namespace Zolva
