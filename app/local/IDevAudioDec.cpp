#include "app/local/IDevAudioDec.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Media {

using Local::notImplemented;

bool IDevAudioDec::start() { return notImplemented(); }
bool IDevAudioDec::stop() { return notImplemented(); }
bool IDevAudioDec::play(const uint8_t*, int32_t, float) { return notImplemented(); }

} // namespace Media
} // namespace Zolva
