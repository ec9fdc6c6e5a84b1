#include "rpcserver/func/IOSDManager.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Function {

using Local::notImplemented;

bool IOSDManager::getCaps(Json::Value&) { return notImplemented(); }
bool IOSDManager::getCustomCaps(Json::Value&) { return notImplemented(); }
bool IOSDManager::addPicture(const OSDPicture*, uint32_t*, uint32_t*, int) { return notImplemented(); }
bool IOSDManager::modifyPicture(const uint32_t*, const OSDPicture*, uint32_t*, int) { return notImplemented(); }
bool IOSDManager::deletePicture(const uint32_t*, uint32_t*, int) { return notImplemented(); }
bool IOSDManager::getPicture(uint32_t*, OSDPictureInfo*, int&) { return notImplemented(); }
bool IOSDManager::bindPicture(const uint32_t*, const uint32_t*, uint32_t*, int) { return notImplemented(); }
bool IOSDManager::unbindPicture(const uint32_t*, const uint32_t*, uint32_t*, int) { return notImplemented(); }

} // namespace Function
} // namespace Zolva
