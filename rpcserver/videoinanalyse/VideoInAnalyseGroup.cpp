#include "rpcserver/videoinanalyse/VideoInAnalyseGroup.h"

#include <new>

namespace Zolva {
namespace VideoInAnalyse {
namespace VideoInAnalyseSvr {

CVideoInAnalyseComponentService::CVideoInAnalyseComponentService() : CGroupComponentService("VideoInAnalyse", deferred) {}

CVideoInAnalyseSupplier::CVideoInAnalyseSupplier() : TGroupSupplier("VideoInAnalyse") {}

CVideoInAnalyseSupplier* createVideoInAnalyseSupplier()
{
    return new (std::nothrow) CVideoInAnalyseSupplier;
}

} // namespace VideoInAnalyseSvr
} // namespace VideoInAnalyse
} // namespace Zolva
