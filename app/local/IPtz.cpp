#include "app/local/IPtz.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Comm {

using Local::notImplemented;

bool IPtz::getCaps(Json::Value&) { return notImplemented(); }
bool IPtz::start(const char*, int, int, int, int) { return notImplemented(); }
bool IPtz::stop(const char*, int, int, int, int) { return notImplemented(); }
bool IPtz::getProtocolList(Json::Value&) { return notImplemented(); }

} // namespace Comm
} // namespace Zolva
