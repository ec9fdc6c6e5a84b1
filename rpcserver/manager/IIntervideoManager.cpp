#include "rpcserver/manager/IIntervideoManager.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Manager {

bool IIntervideoManager::getVersion(const char*, Json::Value&) { return Local::notImplemented(); }

} // namespace Manager
} // namespace Zolva
