#include "rpcserver/storage/IStorageFunc.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace StorageFunc {

using Local::notImplemented;

bool IStorage::getBoundTimeEx(const int32_t*, int, BoundTimeRecord*, int&) { return notImplemented(); }
bool IStorage::getBitmapEx(const int32_t[2], uint32_t&) { return notImplemented(); }
bool IStorageFunc::getTankInfo(Json::Value&) { return notImplemented(); }

} // namespace StorageFunc
} // namespace Zolva
