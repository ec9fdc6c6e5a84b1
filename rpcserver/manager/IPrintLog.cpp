#include "rpcserver/manager/IPrintLog.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Manager {

using Local::notImplemented;

bool IPrintLog::getInfo(Json::Value&) { return notImplemented(); }
bool IPrintLog::startFind(const Json::Value&, unsigned int&) { return notImplemented(); }
bool IPrintLog::doFind(unsigned int, unsigned int, unsigned int&, Json::Value&) { return notImplemented(); }
bool IPrintLog::stopFind(unsigned int) { return notImplemented(); }

} // namespace Manager
} // namespace Zolva
