#include "dvrip/src/ILog.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Manager {

bool ILog::clear() { return Local::notImplemented(); }

} // namespace Manager
} // namespace Zolva
