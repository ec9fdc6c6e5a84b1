#include "dvrip/src/compact/f5compact/f5configs/CfgProcessorFactory.h"

#include <new>

#include "dvrip/src/compact/f5compact/f5configs/CfgEventProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgRecordProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgUnservedProcessors.h"
#include "dvrip/src/compact/f5compact/f5configs/F5ConfigTypes.h"

namespace Zolva {
namespace DVRIP {

namespace {

template <class P>
CCfgValueBaseProcessor* make(int type)
{
    return new (std::nothrow) P(type);
}

struct ProcessorRow {
    int first;  // types first..last share the class
    int last;
    CCfgValueBaseProcessor* (*create)(int type);
};

// Types without a row have no processor yet.
const ProcessorRow kProcessors[] = {
    {f5Record, f5Record, &make<CfgRecordProcessor>},
    {f5NetAlarm, f5IPConflict, &make<CfgEventProcessor>},
    {f5SpotMatrix, f5SpotMatrix, &make<CfgSpotMatrixProcessor>},
    {f5SplitTour, f5SplitTour, &make<CfgSplitTourProcessor>},
    {f5SystemAttr, f5SystemAttr, &make<CfgSystemAttrProcessor>},
};

}  // namespace

CCfgValueBaseProcessor* createCfgProcessor(int type)
{
    for (const ProcessorRow& row : kProcessors) {
        if (type >= row.first && type <= row.last)
            return row.create(type);
    }
    return nullptr;
}

}  // namespace DVRIP
}  // namespace Zolva
