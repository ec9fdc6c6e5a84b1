#include "rpcserver/videoinanalyse/VideoInAnalyseService.h"

#include <string>
#include <vector>

#include <json/value.h>

namespace Zolva {
namespace VideoInAnalyse {
namespace VideoInAnalyseSvr {

using RPCServer::getParam;
using RPCServer::invalidParam;
using RPCServer::Select;

namespace {

typedef CVideoInAnalyseService S;
typedef IVideoInAnalyse I;

const S::Row kMethods[] = {
    {"VideoInAnalyse.getCaps", Select::own, &S::getCaps},
    {"VideoInAnalyse.getFreeAnalyserCount", Select::own, &S::getFreeAnalyserCount},
    {"VideoInAnalyse.listMethod", Select::none, &S::stdListMethod},
    {"VideoInAnalyse.getChannels", Select::own, &S::getChannels},
    {"VideoInAnalyse.getTemplateGlobal", Select::own, &S::getTemplateGlobal},
    {"VideoInAnalyse.getTemplateModule", Select::own, &S::getTemplateOfClass<&I::getTemplateModule>},
    {"VideoInAnalyse.getTemplateRule", Select::own, &S::getTemplateOfClass<&I::getTemplateRule>},
};

// A channel of the templates: 0 or more (0x10070003).
bool templateChannel(const Json::Value& request, int& channel)
{
    channel = getParam<int>(request, ".params.channel", -1);
    if (channel >= 0)
        return true;
    invalidParam();
    return false;
}

// A list of channels, null when empty.
Json::Value channelList(const std::vector<int>& channels)
{
    Json::Value list;
    for (int channel : channels)
        list.append(channel);
    return list;
}

} // namespace

CVideoInAnalyseService::CVideoInAnalyseService() : TRpcService(kMethods) {}

// -1 asks for the device's capabilities; a missing channel reads as -2.
void CVideoInAnalyseService::getCaps(Call& c)
{
    const int channel = getParam<int>(c.request, ".params.channel", -2);
    if (channel < -1) {
        invalidParam();
        return;
    }
    Json::Value& caps = c.out("caps");
    c.result(c.object->getCaps(channel, caps));
}

void CVideoInAnalyseService::getFreeAnalyserCount(Call& c)
{
    int count = 0;
    c.result(c.object->getFreeAnalyserCount(count));
    c.response["params"]["count"] = count;
}

void CVideoInAnalyseService::getChannels(Call& c)
{
    std::vector<int> remote;
    std::vector<int> local;
    if (!c.object->getChannels(remote, local))
        return;
    c.result(true);
    c.response["params"]["remote"] = channelList(remote);
    c.response["params"]["local"] = channelList(local);
}

void CVideoInAnalyseService::getTemplateGlobal(Call& c)
{
    int channel = -1;
    if (!templateChannel(c.request, channel))
        return;
    Json::Value& params = c.response["params"];
    params = Json::Value();
    c.result(c.object->getTemplateGlobal(channel, params));
}

template <bool (IVideoInAnalyse::*Op)(int, const char*, Json::Value&)>
void CVideoInAnalyseService::getTemplateOfClass(Call& c)
{
    int channel = -1;
    if (!templateChannel(c.request, channel))
        return;
    std::string className;
    if (!RPCServer::requiredString(c.request, ".params.class", className))
        return;
    Json::Value& params = c.response["params"];
    params = Json::Value();
    c.result((c.object.get()->*Op)(channel, className.c_str(), params));
}

} // namespace VideoInAnalyseSvr
} // namespace VideoInAnalyse
} // namespace Zolva
