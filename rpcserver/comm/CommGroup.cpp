#include "rpcserver/comm/CommGroup.h"

#include <new>

namespace Zolva {
namespace Comm {
namespace CommSvr {

CCommComponentService::CCommComponentService() : CGroupComponentService("comm", deferred) {}

CCommSupplier::CCommSupplier() : TGroupSupplier("comm") {}

CCommSupplier* createCommSupplier()
{
    return new (std::nothrow) CCommSupplier;
}

} // namespace CommSvr
} // namespace Comm
} // namespace Zolva
