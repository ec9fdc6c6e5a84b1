#include "rpcserver/intelli/IVideoStatServer.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Intelli {

using Local::notImplemented;

bool IVideoStatServer::start() { return notImplemented(); }
bool IVideoStatServer::stop() { return notImplemented(); }
bool IVideoStatServer::attach(EventProc) { return notImplemented(); }
bool IVideoStatServer::detach(EventProc) { return notImplemented(); }
bool IVideoStatServer::getSummary(Json::Value&) { return notImplemented(); }
bool IVideoStatServer::startFind(const Json::Value&, int&, int&) { return notImplemented(); }
bool IVideoStatServer::doFind(int, unsigned int, unsigned int, int&, Json::Value&) { return notImplemented(); }
bool IVideoStatServer::stopFind(int) { return notImplemented(); }
bool IVideoStatServer::clearSectionStat() { return notImplemented(); }

} // namespace Intelli
} // namespace Zolva
