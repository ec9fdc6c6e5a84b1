#include "rpcserver/media/EncodeManagerService.h"

#include <cstring>
#include <string>

namespace Zolva {
namespace Media {
namespace MediaSvr {

using RPCServer::Select;
using RPCServer::getParam;
using RPCServer::invalidParam;

namespace {

constexpr char kCaps[] = "caps";

typedef CEncodeManagerService S;

const S::Row kMethods[] = {
    {"encode.factory.instance", Select::none, &S::stdFactoryInstance},
    {"encode.destroy", Select::own, &S::stdDestroy},
    {"encode.getConfigCaps", Select::own, &S::getConfigCaps},
    {"encode.getCaps", Select::own, &S::stdFill<&IEncode::getCaps, kCaps>},
    {"encode.saveMode", Select::own, &S::saveMode},
    {"encode.setDefinitionMode", Select::own, &S::setDefinitionMode},
    {"encode.getDefinitionMode", Select::own, &S::getDefinitionMode},
    {"encode.updateOverlayPicture", Select::own, &S::updateOverlayPicture},
    {"encode.listMethod", Select::none, &S::stdListMethod},
    {"encode.getEncodeType", Select::own, &S::getEncodeType},
    {"encode.getSmartCaps", Select::own, &S::getSmartCaps},
    {"encode.getCropCaps", Select::own, &S::getCropCaps},
    {"encode.getNAACaps", Select::own, &S::getNAACaps},
};

// "Talkback" shares the snapshot's value here; the audio encoder's own
// table gives it another.
const struct {
    const char* name;
    int value;
} kStreams[] = {
    {"Main", 0}, {"Extra1", 1}, {"Extra2", 2}, {"Extra3", 3}, {"Snapshot", 4}, {"Talkback", 4}, {"All", 255},
};

int streamValue(const std::string& name)
{
    for (const auto& s : kStreams)
        if (name == s.name)
            return s.value;
    return 0;
}

// A JSON parameter of the given kind with at least one element or member;
// else 0x10070003.
bool nonEmpty(const Json::Value& request, const char* path, Json::ValueType kind, Json::Value& value)
{
    value = getParam<Json::Value>(request, path, Json::Value());
    if (value.type() == kind && !value.empty())
        return true;
    invalidParam();
    return false;
}

bool channelParam(const Json::Value& request, const char* path, int& channel)
{
    channel = getParam<int>(request, path, -1);
    if (channel >= 0)
        return true;
    invalidParam();
    return false;
}

} // namespace

CEncodeManagerService::CEncodeManagerService() : TRpcService(kMethods) {}

void CEncodeManagerService::getConfigCaps(Call& c)
{
    Json::Value config;
    if (!nonEmpty(c.request, ".params.config", Json::arrayValue, config))
        return;
    const int channel = getParam<int>(c.request, ".params.channel", -1);
    const std::string stream = getParam<std::string>(c.request, ".params.stream", std::string());
    Json::Value& caps = c.out(kCaps);
    if (channel < 0 || stream.empty())
        c.result(c.object->getConfigCaps(config, caps));
    else
        c.result(c.object->getConfigCaps(channel, streamValue(stream), config, caps));
}

void CEncodeManagerService::saveMode(Call& c)
{
    Json::Value mode;
    if (nonEmpty(c.request, ".params.mode", Json::objectValue, mode))
        c.result(c.object->saveMode(mode));
}

void CEncodeManagerService::setDefinitionMode(Call& c)
{
    Json::Value info;
    if (nonEmpty(c.request, ".params.info", Json::objectValue, info))
        c.result(c.object->setDefinitionMode(info));
}

void CEncodeManagerService::getDefinitionMode(Call& c)
{
    int channel = -1;
    if (!channelParam(c.request, ".params.Channel", channel))
        return;
    Json::Value& info = c.out("info");
    c.result(c.object->getDefinitionMode(channel, info));
}

void CEncodeManagerService::updateOverlayPicture(Call& c)
{
    Json::Value pictures;
    if (!nonEmpty(c.request, ".params.Pictures", Json::arrayValue, pictures))
        return;
    Json::Value& infos = c.out("Infos");
    c.result(c.object->updateOverlayPicture(pictures, infos));
}

void CEncodeManagerService::getEncodeType(Call& c)
{
    int channel = -1;
    if (!channelParam(c.request, ".params.channel", channel))
        return;
    int type = 0;
    if (!c.object->getEncodeType(channel, type))
        return;
    c.response["params"]["encodeType"] = type;
    c.result(true);
}

void CEncodeManagerService::getSmartCaps(Call& c)
{
    int channel = -1;
    Json::Value config;
    if (!channelParam(c.request, ".params.channel", channel) ||
        !nonEmpty(c.request, ".params.config", Json::arrayValue, config))
        return;
    Json::Value& caps = c.out(kCaps);
    c.result(c.object->getSmartCaps(channel, config, caps));
}

void CEncodeManagerService::getCropCaps(Call& c)
{
    int channel = -1;
    if (!channelParam(c.request, ".params.channel", channel))
        return;
    IEncode::CropCaps crop;
    std::memset(&crop, 0, sizeof crop);
    c.result(c.object->getCropCaps(channel, crop));
    // The flags are answered whatever the component said: false unless it
    // wrote them.
    Json::Value& caps = c.response["params"][kCaps];
    caps["Extra1"]["Support"] = crop.bytes[0] != 0;
    caps["Extra2"]["Support"] = crop.bytes[32] != 0;
}

void CEncodeManagerService::getNAACaps(Call& c)
{
    int channel = -1;
    if (!channelParam(c.request, ".params.channel", channel))
        return;
    IEncode::NAACaps naa;
    std::memset(&naa, 0, sizeof naa);
    if (!c.object->getNAACaps(channel, naa))
        return;
    Json::Value& caps = c.response["params"][kCaps];
    auto list = [&](Json::Value& out, int from, int to) {
        out = Json::Value(Json::arrayValue);
        for (int i = from; i <= to; ++i)
            out.append(static_cast<int>(naa.bytes[i]));
    };
    list(caps["ExtraAdapt"], 0, 2);
    list(caps["ExtraIPSmooth"], 5, 7);
    list(caps["MainIPSmooth"], 4, 4);
    list(caps["MainAdapt"], 3, 3);
    c.result(true);
}

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
