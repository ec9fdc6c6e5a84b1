#include "app/local/IDevCommPort.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Comm {

using Local::notImplemented;

bool IDevCommPort::getAttribute(Json::Value&) { return notImplemented(); }
bool IDevCommPort::attach(DataProc) { return notImplemented(); }
bool IDevCommPort::detach(DataProc) { return notImplemented(); }
bool IDevCommPort::write(const uint8_t*, int32_t, int32_t&) { return notImplemented(); }

} // namespace Comm
} // namespace Zolva
