#include "rpcserver/manager/PrintLogService.h"

#include <string>

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

using RPCServer::getParam;
using RPCServer::Select;

namespace {

typedef CPrintLogService S;

constexpr char kInfos[] = "infos";

const S::Row kMethods[] = {
    {"printLog.factory.instance", Select::none, &S::factoryInstance},
    {"printLog.destroy", Select::object, &S::stdDestroy},
    {"printLog.getInfo", Select::object, &S::stdFill<&IPrintLog::getInfo, kInfos>},
    {"printLog.startFind", Select::object, &S::startFind},
    {"printLog.doFind", Select::object, &S::doFind},
    {"printLog.stopFind", Select::object, &S::stopFind},
    {"printLog.listMethod", Select::none, &S::stdListMethod},
};

// ".params.token", which must not be 0 (0x10070003).
bool requiredToken(const Json::Value& request, unsigned int& token)
{
    token = getParam<unsigned int>(request, ".params.token", 0u);
    if (token != 0)
        return true;
    RPCServer::invalidParam();
    return false;
}

} // namespace

CPrintLogService::CPrintLogService() : TRpcService(kMethods) {}

void CPrintLogService::factoryInstance(Call& c)
{
    c.response["result"] = 0u;
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    answerObject(c, lookupTarget(name.c_str()));
}

void CPrintLogService::startFind(Call& c)
{
    const Json::Value condition = getParam<Json::Value>(c.request, ".params.condition", Json::Value());
    if (!condition.isObject() || condition.empty()) {
        RPCServer::invalidParam();
        return;
    }
    unsigned int token = 0;
    if (!c.object->startFind(condition, token))
        return;
    c.response["params"]["token"] = token;
    c.result(true);
}

void CPrintLogService::doFind(Call& c)
{
    unsigned int token = 0;
    if (!requiredToken(c.request, token))
        return;
    const unsigned int count = getParam<unsigned int>(c.request, ".params.count", 0u);
    unsigned int found = 0;
    Json::Value& entries = c.out("logDetail");
    if (!c.object->doFind(token, count, found, entries))
        return;
    c.response["params"]["found"] = found;
    c.result(true);
}

void CPrintLogService::stopFind(Call& c)
{
    unsigned int token = 0;
    if (requiredToken(c.request, token))
        c.result(c.object->stopFind(token));
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
