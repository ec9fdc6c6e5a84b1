#include "rpcserver/manager/LogService.h"

#include <string>

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

using RPCServer::getParam;
using RPCServer::Select;

namespace {

typedef CLogService S;
typedef ILog I;

constexpr char kSummary[] = "summary";
constexpr char kCaps[] = "caps";

const S::Row kMethods[] = {
    {"log.factory.instance", Select::none, &S::stdFactoryInstance},
    {"log.destroy", Select::own, &S::stdDestroy},
    {"log.getSummary", Select::own, &S::stdFill<&I::getSummary, kSummary>},
    {"log.startFind", Select::own, &S::startFind},
    {"log.doFind", Select::own, &S::doFind},
    {"log.stopFind", Select::own, &S::stopFind},
    {"log.clear", Select::own, &S::stdCall<&I::clear>},
    {"log.append", Select::own, &S::append},
    {"log.getCaps", Select::own, &S::stdFill<&I::getCaps, kCaps>},
    {"log.getCount", Select::own, &S::getCount},
    {"log.doSeekFind", Select::own, &S::doSeekFind},
    {"log.stop", Select::own, &S::stdCall<&I::stop>},
    {"log.resume", Select::own, &S::stdCall<&I::resume>},
    {"log.listMethod", Select::none, &S::stdListMethod},
};

int token(const Json::Value& request)
{
    return getParam<int>(request, ".params.token", 0);
}

} // namespace

CLogService::CLogService() : TRpcService(kMethods) {}

void CLogService::startFind(Call& c)
{
    Json::Value condition;
    if (!RPCServer::requiredValue(c.request, ".params.condition", condition))
        return;
    int made = 0;
    if (!c.object->startFind(condition, made))
        return;
    c.response["params"]["token"] = made;
    c.result(true);
}

void CLogService::doFind(Call& c)
{
    const unsigned int count = getParam<unsigned int>(c.request, ".params.count", 0u);
    int found = 0;
    Json::Value items;
    if (!c.object->doFind(token(c.request), count, found, items))
        return;
    c.response["params"]["found"] = found;
    c.response["params"]["items"] = items;
    c.result(true);
}

void CLogService::stopFind(Call& c)
{
    c.result(c.object->stopFind(token(c.request)));
}

void CLogService::append(Call& c)
{
    std::string type;
    if (!RPCServer::requiredString(c.request, ".params.type", type))
        return;
    const Json::Value detail = getParam<Json::Value>(c.request, ".params.detail", Json::Value());
    if (!detail.isObject() || detail.empty()) {
        RPCServer::invalidParam();
        return;
    }
    const std::string device = getParam<std::string>(c.request, ".params.device", "");
    const std::string user = getParam<std::string>(c.request, ".params.user", "");
    c.result(c.object->append(type.c_str(), detail, device.c_str(), user.empty() ? nullptr : user.c_str()));
}

void CLogService::getCount(Call& c)
{
    int count = 0;
    if (!c.object->getCount(token(c.request), count))
        return;
    c.response["params"]["count"] = count;
    c.result(true);
}

void CLogService::doSeekFind(Call& c)
{
    const int offset = getParam<int>(c.request, ".params.offset", 0);
    const int count = getParam<int>(c.request, ".params.count", 0);
    int found = 0;
    // The items stay in the answer, null or as the log left them, also
    // when the read fails.
    Json::Value& items = c.out("items");
    if (!c.object->doSeekFind(token(c.request), offset, count, found, items))
        return;
    c.response["params"]["found"] = found;
    c.result(true);
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
