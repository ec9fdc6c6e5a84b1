#include "rpcserver/videoinanalyse/IVideoInAnalyse.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace VideoInAnalyse {

using Local::notImplemented;

bool IVideoInAnalyse::getCaps(int, Json::Value&) { return notImplemented(); }
bool IVideoInAnalyse::getFreeAnalyserCount(int&) { return notImplemented(); }
bool IVideoInAnalyse::getChannels(std::vector<int>&, std::vector<int>&) { return notImplemented(); }
bool IVideoInAnalyse::getTemplateRule(int, const char*, Json::Value&) { return notImplemented(); }
bool IVideoInAnalyse::getTemplateGlobal(int, Json::Value&) { return notImplemented(); }
bool IVideoInAnalyse::getTemplateModule(int, const char*, Json::Value&) { return notImplemented(); }

} // namespace VideoInAnalyse
} // namespace Zolva
