#include "rpcserver/media/LensManagerService.h"

#include <cstdint>
#include <string>

#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

using RPCServer::Select;
using RPCServer::getParam;
using RPCServer::invalidParam;

namespace {

const CLensManagerService::Row kLensMethods[] = {
    {"LensManager.curveAdjust", Select::own, &CLensManagerService::curveAdjust},
    {"LensManager.setLensParam", Select::own, &CLensManagerService::setLensParam},
    {"LensManager.getLensParam", Select::own, &CLensManagerService::getLensParam},
    {"LensManager.listMethod", Select::none, &CLensManagerService::stdListMethod},
};

const CVideoProcessManagerService::Row kProcessMethods[] = {
    {"VideoProcessManager.getCaps", Select::own, &CVideoProcessManagerService::getCaps},
    {"VideoProcessManager.listMethod", Select::none, &CVideoProcessManagerService::stdListMethod},
};

// A lens value: a non-negative signed integer or an unsigned one above the
// signed range; never a real, a boolean or a string.
bool lensValue(const Json::Value& lens, const char* name, uint32_t& out)
{
    const Json::Value& v = Utils::jsonMember(lens, name);
    const Json::ValueType t = v.type();
    if ((t != Json::intValue && t != Json::uintValue) || !v.isUInt())
        return false;
    out = v.asUInt();
    return true;
}

} // namespace

CLensManagerService::CLensManagerService() : TRpcService(kLensMethods) {}

void CLensManagerService::curveAdjust(Call& c)
{
    const int channel = getParam<int>(c.request, ".params.channel", -1);
    const std::string mode = getParam<std::string>(c.request, ".params.mode", std::string());
    // Only the missing channel is refused; other negative ones are the
    // component's to judge.
    if (channel == -1 || mode.empty()) {
        invalidParam();
        return;
    }
    c.result(c.object->curveAdjust(channel, mode.c_str()));
}

void CLensManagerService::setLensParam(Call& c)
{
    const int channel = getParam<int>(c.request, ".params.channel", -1);
    const Json::Value lens = getParam<Json::Value>(c.request, ".params.lensParam", Json::Value());
    ILensManager::LensParam param{};
    if (channel < 0 || !lensValue(lens, "LensID", param.LensID) ||
        !lensValue(lens, "LensIDSource", param.LensIDSource) || !lensValue(lens, "LensExtID", param.LensExtID)) {
        invalidParam();
        return;
    }
    c.result(c.object->setLensParam(channel, param));
}

void CLensManagerService::getLensParam(Call& c)
{
    const int channel = getParam<int>(c.request, ".params.channel", -1);
    if (channel < 0) {
        invalidParam();
        return;
    }
    // Answered whatever the component says: zero unless it wrote a field.
    ILensManager::LensParam param{};
    c.result(c.object->getLensParam(channel, param));
    Json::Value& out = c.response["params"]["lensParam"];
    out["LensID"] = param.LensID;
    out["LensIDSource"] = param.LensIDSource;
    out["LensExtID"] = param.LensExtID;
}

CVideoProcessManagerService::CVideoProcessManagerService() : TRpcService(kProcessMethods) {}

void CVideoProcessManagerService::getCaps(Call& c)
{
    const int channel = getParam<int>(c.request, ".params.channel", -1);
    const std::string name = getParam<std::string>(c.request, ".params.name", std::string());
    if (channel == -1 || name.empty()) {
        invalidParam();
        return;
    }
    Json::Value& caps = c.out("caps");
    c.result(c.object->getCaps(channel, name.c_str(), caps));
}

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
