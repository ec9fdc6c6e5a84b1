#include "rpcserver/media/SpeakService.h"

#include <string>

namespace Zolva {
namespace Media {
namespace MediaSvr {

using RPCServer::Select;
using RPCServer::getParam;
using RPCServer::invalidParam;
using RPCServer::requiredArray;

namespace {

constexpr char kCaps[] = "caps";

typedef CSpeakService S;

const S::Row kMethods[] = {
    {"speak.factory.instance", Select::none, &S::stdFactoryInstance},
    {"speak.destroy", Select::own, &S::stdDestroy},
    {"speak.getCaps", Select::own, &S::stdFill<&ISpeak::getCaps, kCaps>},
    {"speak.startPlay", Select::own, &S::startPlay},
    {"speak.stopPlay", Select::own, &S::stdCall<&ISpeak::stopPlay>},
    {"speak.selectPlay", Select::own, &S::selectPlay},
    {"speak.updateFiles", Select::own, &S::updateFiles},
    {"speak.listMethod", Select::none, &S::stdListMethod},
    {"speak.startPlayEx", Select::own, &S::startPlayEx},
    {"speak.stopPlayEx", Select::own, &S::stdCall<&ISpeak::stopPlayEx>},
};

} // namespace

CSpeakService::CSpeakService() : TRpcService(kMethods) {}

void CSpeakService::startPlay(Call& c)
{
    std::string path;
    if (!RPCServer::requiredString(c.request, ".params.path", path))
        return;
    std::string status = "Error";
    c.result(c.object->startPlay(path.c_str(), status));
    c.response["params"]["Status"] = status;
}

void CSpeakService::selectPlay(Call& c)
{
    Json::Value type;
    if (!requiredArray(c.request, ".params.type", type))
        return;
    std::string path;
    if (!RPCServer::requiredString(c.request, ".params.path", path))
        return;
    c.result(c.object->selectPlay(type, path.c_str()));
}

void CSpeakService::updateFiles(Call& c)
{
    Json::Value info;
    if (requiredArray(c.request, ".params.info", info))
        c.result(c.object->updateFiles(info));
}

void CSpeakService::startPlayEx(Call& c)
{
    Json::Value info;
    if (requiredArray(c.request, ".params.info", info))
        c.result(c.object->startPlayEx(info));
}

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
