#include "rpcserver/media/DevAudioEncodeService.h"

#include <string>

namespace Zolva {
namespace Media {
namespace MediaSvr {

using RPCServer::Select;
using RPCServer::getParam;
using RPCServer::invalidParam;

namespace {

constexpr char kTypes[] = "types";
constexpr char kFormat[] = "format";
constexpr char kFormats[] = "formats";
constexpr char kCaps[] = "caps";

typedef CDevAudioEncodeService S;

const S::Row kMethods[] = {
    {"devAudioEncode.factory.instance", Select::none, &S::factoryInstance},
    {"devAudioEncode.destroy", Select::object, &S::stdDestroy},
    {"devAudioEncode.getTypes", Select::object, &S::stdFill<&IDevAudioEnc::getTypes, kTypes>},
    {"devAudioEncode.getTemporaryFormat", Select::object, &S::stdFill<&IDevAudioEnc::getTemporaryFormat, kFormat>},
    {"devAudioEncode.setTemporaryFormat", Select::object, &S::setTemporaryFormat},
    {"devAudioEncode.restorePresetFormat", Select::object, &S::stdCall<&IDevAudioEnc::restorePresetFormat>},
    {"devAudioEncode.start", Select::none, &S::startOrStop},
    {"devAudioEncode.stop", Select::none, &S::startOrStop},
    {"devAudioEncode.getState", Select::object, &S::stdCall<&IDevAudioEnc::getState>},
    {"devAudioEncode.getFormatCaps", Select::object, &S::stdFill<&IDevAudioEnc::getFormatCaps, kFormats>},
    {"devAudioEncode.getStreamUri", Select::object, &S::getStreamUri},
    {"devAudioEncode.getCaps", Select::object, &S::stdFill<&IDevAudioEnc::getCaps, kCaps>},
    {"devAudioEncode.listMethod", Select::none, &S::stdListMethod},
};

// The audio encoder's own stream numbers: "Talkback" is 5 here.
const struct {
    const char* name;
    int value;
} kStreams[] = {
    {"Main", 0}, {"Extra1", 1}, {"Extra2", 2}, {"Extra3", 3}, {"Snapshot", 4}, {"Talkback", 5},
};

int streamValue(const std::string& name)
{
    for (const auto& s : kStreams)
        if (name == s.name)
            return s.value;
    return 0;
}

} // namespace

CDevAudioEncodeService::CDevAudioEncodeService() : TRpcService(kMethods) {}

void CDevAudioEncodeService::factoryInstance(Call& c)
{
    c.response["result"] = 0u;
    const int channel = getParam<int>(c.request, ".params.channel", -1);
    const std::string stream = getParam<std::string>(c.request, ".params.stream", std::string());
    if (channel < 0 || stream.empty()) {
        invalidParam();
        return;
    }
    answerObject(c, Component::getComponentInstance<IDevAudioEnc>(
                        channel, streamValue(stream), Component::ComSelChannelInfo(-1, nullptr, GetClientID())));
}

void CDevAudioEncodeService::setTemporaryFormat(Call& c)
{
    const Json::Value format = getParam<Json::Value>(c.request, ".params.format", Json::Value());
    if (!format.isObject() || format.empty()) {
        invalidParam();
        return;
    }
    c.result(c.object->setTemporaryFormat(format));
}

// Encoding is started by the stream's consumers, not by a client: these
// rows only test the request and answer false.
void CDevAudioEncodeService::startOrStop(Call& c)
{
    if (!RPCServer::hasRequestObject(c.request))
        RPCServer::invalidRequest();
}

void CDevAudioEncodeService::getStreamUri(Call& c)
{
    std::string uri;
    if (!c.object->getStreamUri(uri))
        return;
    c.result(true);
    c.response["params"]["uri"] = uri;
}

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
