#include "rpcserver/storage/MediaFileFindService.h"

#include <string>

namespace Zolva {
namespace Storage {
namespace StorageSvr {

using RPCServer::Select;
using RPCServer::getParam;

namespace {

const CMediaFileFindService::Row kMethods[] = {
    {"mediaFileFind.factory.create", Select::none, &CMediaFileFindService::factoryCreate},
    {"mediaFileFind.destroy", Select::object, &CMediaFileFindService::stdDestroy},
    {"mediaFileFind.findFile", Select::object, &CMediaFileFindService::findFile},
    {"mediaFileFind.findNextFile", Select::object, &CMediaFileFindService::findNextFile},
    {"mediaFileFind.close", Select::object, &CMediaFileFindService::close},
    {"mediaFileFind.setQueryResultOptions", Select::object, &CMediaFileFindService::setQueryResultOptions},
    {"mediaFileFind.getCount", Select::object, &CMediaFileFindService::getCount},
    {"mediaFileFind.listMethod", Select::none, &CMediaFileFindService::stdListMethod},
};

} // namespace

CMediaFileFindService::CMediaFileFindService() : TRpcService(kMethods) {}

void CMediaFileFindService::factoryCreate(Call& c)
{
    // A sub-class names the class "Local.<sub-class>", whose objects the
    // login's client owns; without one the finder is the device's own.
    const std::string subClass = getParam<std::string>(c.request, ".subClassID", "");
    const Component::ComSelChannelInfo selection(-1, subClass.empty() ? nullptr : subClass.c_str(),
                                                 subClass.empty() ? -1 : GetClientID());
    answerObject(c, Component::createComponentObject<IMediaFileFind>(selection));
}

void CMediaFileFindService::findFile(Call& c)
{
    Json::Value condition;
    if (RPCServer::requiredObject(c.request, ".params.condition", condition))
        c.result(c.object->findFile(condition));
}

void CMediaFileFindService::findNextFile(Call& c)
{
    const unsigned count = getParam<unsigned int>(c.request, ".params.count", 0u);
    int found = 0;
    // What the finder answers does not change the reply: "found" says it.
    c.object->findNextFile(count, found, c.out("infos"));
    c.response["params"]["found"] = found;
    c.result(true);
}

void CMediaFileFindService::close(Call& c)
{
    c.result(c.object->close());
}

void CMediaFileFindService::setQueryResultOptions(Call& c)
{
    Json::Value options;
    if (RPCServer::requiredObject(c.request, ".params.options", options))
        c.result(c.object->setQueryResultOptions(options));
}

void CMediaFileFindService::getCount(Call& c)
{
    unsigned count = 0;
    if (!c.object->getCount(count))
        return;
    c.response["params"]["count"] = count;
    c.result(true);
}

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
