#include "rpcserver/media/ISpeak.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Media {

using Local::notImplemented;

bool ISpeak::startPlay(const char*, std::string&) { return notImplemented(); }
bool ISpeak::stopPlay() { return notImplemented(); }
bool ISpeak::selectPlay(const Json::Value&, const char*) { return notImplemented(); }
bool ISpeak::getCaps(Json::Value&) { return notImplemented(); }
bool ISpeak::startPlayEx(const Json::Value&) { return notImplemented(); }
bool ISpeak::stopPlayEx() { return notImplemented(); }
bool ISpeak::updateFiles(const Json::Value&) { return notImplemented(); }

} // namespace Media
} // namespace Zolva
