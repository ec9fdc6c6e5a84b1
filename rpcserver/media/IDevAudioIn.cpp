#include "rpcserver/media/IDevAudioIn.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Media {

bool IDevAudioIn::getCaps(Json::Value&) { return Local::notImplemented(); }

} // namespace Media
} // namespace Zolva
