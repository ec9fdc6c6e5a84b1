#include "rpcserver/intelli/IDevVideoAnalyse.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Intelli {

using Local::notImplemented;

bool IDevVideoAnalyse::getCaps(Json::Value&) { return notImplemented(); }
bool IDevVideoAnalyse::setModuleState(int, int) { return notImplemented(); }
bool IDevVideoAnalyse::testCalibrateWithScreenPoints(int, int, int, int, int, float&) { return notImplemented(); }
bool IDevVideoAnalyse::getAlgorithmVersion(Json::Value&) { return notImplemented(); }
bool IDevVideoAnalyse::tuneInternalOptions(const Json::Value&) { return notImplemented(); }
bool IDevVideoAnalyse::getInternalOptions(Json::Value&) { return notImplemented(); }
bool IDevVideoAnalyse::resetInternalOptions() { return notImplemented(); }
bool IDevVideoAnalyse::setAnalyseObject(const Json::Value&) { return notImplemented(); }
bool IDevVideoAnalyse::getTemplateRule(const char*, Json::Value&) { return notImplemented(); }

} // namespace Intelli
} // namespace Zolva
