#include "app/local/ILog.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Manager {

using Local::notImplemented;

bool ILog::addLog(const char*, const Json::Value&, int) { return notImplemented(); }
bool ILog::append(const char*, const Json::Value&, const char*, const char*) { return notImplemented(); }
bool ILog::clear() { return notImplemented(); }
bool ILog::getSummary(Json::Value&) { return notImplemented(); }
bool ILog::startFind(const Json::Value&, int&) { return notImplemented(); }
bool ILog::doFind(int, unsigned int, int&, Json::Value&) { return notImplemented(); }
bool ILog::stopFind(int) { return notImplemented(); }
bool ILog::stop() { return notImplemented(); }
bool ILog::resume() { return notImplemented(); }
bool ILog::doSeekFind(int, int, int, int&, Json::Value&) { return notImplemented(); }
bool ILog::getCaps(Json::Value&) { return notImplemented(); }
bool ILog::getCount(int, int&) { return notImplemented(); }

} // namespace Manager
} // namespace Zolva
