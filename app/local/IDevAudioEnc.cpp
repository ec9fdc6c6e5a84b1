#include "app/local/IDevAudioEnc.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Media {

using Local::notImplemented;

bool IDevAudioEnc::start(Proc) { return notImplemented(); }
bool IDevAudioEnc::stop(Proc) { return notImplemented(); }
bool IDevAudioEnc::setFormat(const Json::Value&) { return notImplemented(); }
bool IDevAudioEnc::getFormatCaps(Json::Value&) { return notImplemented(); }

} // namespace Media
} // namespace Zolva
