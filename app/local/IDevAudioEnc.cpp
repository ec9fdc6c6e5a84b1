#include "app/local/IDevAudioEnc.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Media {

using Local::notImplemented;

bool IDevAudioEnc::start(Proc) { return notImplemented(); }
bool IDevAudioEnc::stop(Proc) { return notImplemented(); }
bool IDevAudioEnc::setFormat(const Json::Value&) { return notImplemented(); }
bool IDevAudioEnc::getFormatCaps(Json::Value&) { return notImplemented(); }
bool IDevAudioEnc::getTypes(Json::Value&) { return notImplemented(); }
bool IDevAudioEnc::getTemporaryFormat(Json::Value&) { return notImplemented(); }
bool IDevAudioEnc::setTemporaryFormat(const Json::Value&) { return notImplemented(); }
bool IDevAudioEnc::restorePresetFormat() { return notImplemented(); }
bool IDevAudioEnc::getState() { return notImplemented(); }
bool IDevAudioEnc::getStreamUri(std::string&) { return notImplemented(); }
bool IDevAudioEnc::getCaps(Json::Value&) { return notImplemented(); }

} // namespace Media
} // namespace Zolva
