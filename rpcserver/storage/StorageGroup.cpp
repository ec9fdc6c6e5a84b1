#include "rpcserver/storage/StorageGroup.h"

#include <new>

namespace Zolva {
namespace Storage {
namespace StorageSvr {

CStorageComponentService::CStorageComponentService() : CGroupComponentService("storage", deferred) {}

CStorageSupplier::CStorageSupplier() : TGroupSupplier("storage") {}

CStorageSupplier* createStorageSupplier()
{
    return new (std::nothrow) CStorageSupplier;
}

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
