#include "rpcserver/record/RecordGroup.h"

#include <new>

namespace Zolva {
namespace Record {
namespace RecordSvr {

CRecordComponentService::CRecordComponentService() : CGroupComponentService("recordManager", deferred) {}

CRecordManagerSupplier::CRecordManagerSupplier() : TGroupSupplier("recordManager") {}

CRecordManagerSupplier* createRecordManagerSupplier()
{
    return new (std::nothrow) CRecordManagerSupplier;
}

} // namespace RecordSvr
} // namespace Record
} // namespace Zolva
