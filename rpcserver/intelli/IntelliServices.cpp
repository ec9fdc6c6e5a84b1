#include "rpcserver/intelli/IntelliServices.h"

#include <json/value.h>

namespace Zolva {
namespace Intelli {
namespace IntelliSvr {

using RPCServer::getParam;
using RPCServer::Select;

namespace {

const CIntelliService::Row kIntelliMethods[] = {
    {"intelli.factory.instance", Select::none, &CIntelliService::stdFactoryInstance},
    {"intelli.destroy", Select::own, &CIntelliService::stdDestroy},
    {"intelli.getVideoAnalyseDeviceChannels", Select::own, &CIntelliService::getVideoAnalyseDeviceChannels},
    {"intelli.listMethod", Select::none, &CIntelliService::stdListMethod},
};

const CHeatMapService::Row kHeatMapMethods[] = {
    {"HeatMap.factory.instance", Select::none, &CHeatMapService::stdTargetInstance},
    {"HeatMap.destroy", Select::object, &CHeatMapService::stdDestroy},
    {"HeatMap.getPicByTime", Select::object, &CHeatMapService::getPicByTime},
    {"HeatMap.listMethod", Select::none, &CHeatMapService::stdListMethod},
};

} // namespace

CIntelliService::CIntelliService() : TRpcService(kIntelliMethods) {}

// The count is the "result" itself: a count of 0 answers with an "error".
// A negative count is the component's failure, which a non-zero "result"
// would pass off as success: it answers false.
void CIntelliService::getVideoAnalyseDeviceChannels(Call& c)
{
    const int channels = c.object->getVideoAnalyseDeviceChannels();
    if (channels < 0)
        return;
    c.response["result"] = channels;
    c.response["params"]["channels"] = channels;
}

CHeatMapService::CHeatMapService() : TRpcService(kHeatMapMethods) {}

// The picture is whatever the component wrote into the reply's binary
// part, sent also when it fails.
void CHeatMapService::getPicByTime(Call& c)
{
    const Json::Value info = getParam<Json::Value>(c.request, ".params.info", Json::Value());
    if (!info.isObject() || info.empty()) {
        RPCServer::invalidParam();
        return;
    }
    unsigned int width = 0;
    unsigned int height = 0;
    Json::Value dataInfo;
    if (!c.object->getPicByTime(info, width, height, dataInfo, c.responseData))
        return;
    c.result(true);
    Json::Value& params = c.response["params"];
    params["width"] = width;
    params["height"] = height;
    params["dataInfo"] = dataInfo;
}

} // namespace IntelliSvr
} // namespace Intelli
} // namespace Zolva
