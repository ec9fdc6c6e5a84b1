#include "app/local/IPtz.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Comm {

using Local::notImplemented;

bool IPtz::getCaps(Json::Value&) { return notImplemented(); }
bool IPtz::start(const char*, int, int, int, int) { return notImplemented(); }
bool IPtz::stop(const char*, int, int, int, int) { return notImplemented(); }
bool IPtz::getProtocolList(Json::Value&) { return notImplemented(); }
bool IPtz::getCurrentProtocolCaps(Json::Value&) { return notImplemented(); }
bool IPtz::getStatus(Json::Value&) { return notImplemented(); }
bool IPtz::attachStatus(const StatusProc&) { return notImplemented(); }
bool IPtz::detachStatus(const StatusProc&) { return notImplemented(); }

} // namespace Comm
} // namespace Zolva
