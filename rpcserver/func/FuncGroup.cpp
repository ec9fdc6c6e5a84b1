#include "rpcserver/func/FuncGroup.h"

#include <new>

namespace Zolva {
namespace Func {
namespace FuncSvr {

CFuncComponentService::CFuncComponentService() : CGroupComponentService("Func", deferred) {}

CFuncSupplier::CFuncSupplier() : TGroupSupplier("Func") {}

CFuncSupplier* createFuncSupplier()
{
    return new (std::nothrow) CFuncSupplier;
}

} // namespace FuncSvr
} // namespace Func
} // namespace Zolva
