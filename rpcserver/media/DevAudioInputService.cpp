#include "rpcserver/media/DevAudioInputService.h"

#include <string>

#include "infra/component/Component.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

using RPCServer::Select;

namespace {

constexpr char kCaps[] = "caps";

typedef CDevAudioInputService In;
typedef CDevAudioOutService Out;

const In::Row kInputMethods[] = {
    {"devAudioInput.factory.instance", Select::none, &In::stdFactoryInstance},
    {"devAudioInput.destroy", Select::object, &In::stdDestroy},
    {"devAudioInput.factory.getCollect", Select::none, &In::stdGetCollect},
    {"devAudioInput.getCaps", Select::object, &In::stdFill<&IDevAudioIn::getCaps, kCaps>},
    {"devAudioInput.listMethod", Select::none, &In::stdListMethod},
};

const Out::Row kOutputMethods[] = {
    {"devAudioOutput.factory.getCollect", Select::none, &Out::getCollect},
    {"devAudioOutput.listMethod", Select::none, &Out::stdListMethod},
};

} // namespace

CDevAudioInputService::CDevAudioInputService() : TRpcService(kInputMethods) {}

CDevAudioOutService::CDevAudioOutService() : TRpcService(kOutputMethods) {}

// Unlike the inputs, the outputs are counted for the session's target class.
void CDevAudioOutService::getCollect(Call& c)
{
    const Component::ClassID target = GetTargetClassID();
    const std::string className = target.name != nullptr ? target.name : "";
    int channels = 0;
    const bool answer =
        Component::getFactoryCount<IDevAudioOut>(channels, Component::ClassID(className.c_str()), Component::emptyServerInfo);
    c.result(answer);
    c.response["params"]["channels"] = channels;
}

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
