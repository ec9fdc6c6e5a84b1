#include "rpcserver/manager/InterVideoService.h"

#include <string>

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

using RPCServer::Select;

namespace {

typedef CInterVideoService S;

const S::Row kMethods[] = {
    {"IntervideoManager.getVersion", Select::own, &S::getVersion},
    {"IntervideoManager.listMethod", Select::none, &S::stdListMethod},
};

} // namespace

CInterVideoService::CInterVideoService() : TRpcService(kMethods) {}

void CInterVideoService::getVersion(Call& c)
{
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.Name", name))
        return;
    // "info" holds exactly the member of that name, null unless filled.
    Json::Value& info = c.response["params"]["info"];
    info = Json::Value(Json::objectValue);
    Json::Value& version = info[name];
    c.result(c.object->getVersion(name.c_str(), version));
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
