#include "dvrip/src/compact/f5compact/f5configs/CfgProcessorFactory.h"

#include <new>

#include "dvrip/src/compact/f5compact/f5configs/CfgAgendaProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgDevRecordGroupProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgDspEncodeCapProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgEncodeProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgEventProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgRecordProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/ExtCfgInfoProcessor.h"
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

const ProcessorRow kProcessors[] = {
    {f5Record, f5Record, &make<CfgRecordProcessor>},
    {f5HolidaySchedule, f5HolidaySchedule, &make<CfgAgendaProcessor>},
    {f5Encode, f5Encode, &make<CfgEncodeProcessor>},
    {f5NetAlarm, f5IPConflict, &make<CfgEventProcessor>},
    {f5SnapInfo, f5HealthMail, &make<CExtCfgInfoProcessor>},
    {f5SpotMatrix, f5SpotMatrix, &make<CfgSpotMatrixProcessor>},
    {f5SplitTour, f5SplitTour, &make<CfgSplitTourProcessor>},
    {f5DspEncodeCap, f5DspEncodeCap, &make<CfgDspEncodeCapProcessor>},
    {f5SystemAttr, f5SystemAttr, &make<CfgSystemAttrProcessor>},
    {f5DevRecordGroup, f5DevRecordGroup, &make<CfgDevRecordGroupProcessor>},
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
