#include "rpcserver/storage/WorkDirectoryService.h"

#include <string>

#include "rpcserver/storage/DateTimeText.h"

namespace Zolva {
namespace Storage {
namespace StorageSvr {

using RPCServer::Select;
using RPCServer::getParam;

namespace {

typedef CWorkDirectoryService S;

const char kInfo[] = "info";

const S::Row kMethods[] = {
    {"workDirectory.factory.instance", Select::none, &S::factoryInstance},
    {"workDirectory.factory.getCollect", Select::none, &S::factoryGetCollect},
    {"workDirectory.destroy", Select::object, &S::stdDestroy},
    {"workDirectory.getBoundTime", Select::object, &S::getBoundTime},
    {"workDirectory.refreshTime", Select::object, &S::refreshTime},
    {"workDirectory.getBitmap", Select::object, &S::getBitmap},
    {"workDirectory.getPath", Select::object, &S::getPath},
    {"workDirectory.clear", Select::object, &S::stdCall<&IWorkDirectory::clear>},
    {"workDirectory.isCurrent", Select::object, &S::stdCall<&IWorkDirectory::isCurrent>},
    {"workDirectory.setGroup", Select::object, &S::setGroup},
    {"workDirectory.getGroup", Select::object, &S::getGroup},
    {"workDirectory.isError", Select::object, &S::stdCall<&IWorkDirectory::isError>},
    {"workDirectory.getFreeSpace", Select::object, &S::getFreeSpace},
    {"workDirectory.getTotalSpace", Select::object, &S::getTotalSpace},
    {"workDirectory.getInfo", Select::object, &S::stdFill<&IWorkDirectory::getInfo, kInfo>},
    {"workDirectory.getBitmapEx", Select::object, &S::getBitmapEx},
    {"workDirectory.getSpaceInfoByFileType", Select::object, &S::getSpaceInfoByFileType},
    {"workDirectory.listMethod", Select::none, &S::stdListMethod},
    {"workDirectory.getFileNumber", Select::object, &S::getFileNumber},
    {"workDirectory.getStorageInfoByFileType", Select::object, &S::getStorageInfoByFileType},
    {"workDirectory.getSpecialVideoInfo", Select::object, &S::getSpecialVideoInfo},
};

} // namespace

CWorkDirectoryService::CWorkDirectoryService() : TRpcService(kMethods) {}

void CWorkDirectoryService::factoryInstance(Call& c)
{
    c.response["result"] = 0u;
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    // Without a sub-class the folder is the session's client's own.
    const std::string subClass = getParam<std::string>(c.request, ".subClassID", "");
    const Component::ComSelChannelInfo selection(-1, subClass.empty() ? nullptr : subClass.c_str(),
                                                 subClass.empty() ? GetClientID() : -1);
    answerObject(c, Component::getComponentInstance<IWorkDirectory>(name, selection));
}

void CWorkDirectoryService::factoryGetCollect(Call& c)
{
    const Component::TComPtr<IStorage> storage = RPCServer::lookupTargetComponent<IStorage>(*this);
    if (!storage)
        return;
    Json::Value& list = c.out("list");
    c.result(storage->getDirectoryPaths(list));
}

void CWorkDirectoryService::getBoundTime(Call& c)
{
    const std::string type = getParam<std::string>(c.request, ".params.type", "");
    Infra::SystemTime start, end;
    if (!c.object->getBoundTime(type.empty() ? nullptr : type.c_str(), start, end))
        return;
    c.result(true);
    c.response["params"]["startTime"] = formatDateTime(start);
    c.response["params"]["endTime"] = formatDateTime(end);
}

void CWorkDirectoryService::refreshTime(Call& c)
{
    const std::string type = getParam<std::string>(c.request, ".params.type", "");
    Infra::SystemTime start, end;
    if (type.empty() || !parseDateTime(getParam<std::string>(c.request, ".params.startTime", ""), start) ||
        !parseDateTime(getParam<std::string>(c.request, ".params.endTime", ""), end)) {
        RPCServer::invalidParam();
        return;
    }
    c.result(c.object->refreshTime(type.c_str(), start, end));
}

void CWorkDirectoryService::getBitmap(Call& c)
{
    const int year = getParam<int>(c.request, ".params.year", 0);
    const int month = getParam<int>(c.request, ".params.month", 0);
    const int channel = getParam<int>(c.request, ".params.channel", -1);
    const std::string type = getParam<std::string>(c.request, ".params.type", "");
    if (year < 1 || month < 1 || month > 12 || type.empty()) {
        RPCServer::invalidParam();
        return;
    }
    uint32_t bitmap = 0;
    if (!c.object->getBitmap(bitmap, year, month, channel, type))
        return;
    c.result(true);
    c.response["params"]["bitmap"] = bitmap;
}

void CWorkDirectoryService::getPath(Call& c)
{
    std::string path;
    c.result(c.object->getPath(path));
    c.response["params"]["path"] = path;
}

void CWorkDirectoryService::setGroup(Call& c)
{
    std::string group;
    if (RPCServer::requiredString(c.request, ".params.group", group))
        c.result(c.object->setGroup(group.c_str()));
}

void CWorkDirectoryService::getGroup(Call& c)
{
    std::string group;
    c.result(c.object->getGroup(group));
    c.response["params"]["groupname"] = group;
}

void CWorkDirectoryService::getFreeSpace(Call& c)
{
    uint64_t bytes = 0;
    c.result(c.object->getFreeSpace(bytes));
    c.response["params"]["freeSpace"] = static_cast<double>(bytes);
}

void CWorkDirectoryService::getTotalSpace(Call& c)
{
    uint64_t bytes = 0;
    c.result(c.object->getTotalSpace(bytes));
    c.response["params"]["totalSpace"] = static_cast<double>(bytes);
}

void CWorkDirectoryService::getBitmapEx(Call& c)
{
    Json::Value condition;
    if (!RPCServer::requiredObject(c.request, ".params.condition", condition))
        return;
    uint32_t bitmap = 0;
    if (!c.object->getBitmapEx(condition, bitmap))
        return;
    c.result(true);
    c.response["params"]["bitmap"] = bitmap;
}

void CWorkDirectoryService::getSpaceInfoByFileType(Call& c)
{
    Json::Value params;
    if (!RPCServer::requiredObject(c.request, ".params", params))
        return;
    Json::Value& info = c.out("info");
    c.result(c.object->getSpaceInfoByFileType(params, info));
}

void CWorkDirectoryService::getFileNumber(Call& c)
{
    Json::Value& params = c.response["params"];
    c.result(c.object->getFileNumber(params));
}

void CWorkDirectoryService::getStorageInfoByFileType(Call& c)
{
    const Json::Value params = getParam<Json::Value>(c.request, ".params", Json::Value());
    Json::Value& info = c.out("info");
    c.result(c.object->getStorageInfoByFileType(params, info));
}

void CWorkDirectoryService::getSpecialVideoInfo(Call& c)
{
    std::string type;
    if (!RPCServer::requiredString(c.request, ".params.type", type))
        return;
    uint64_t bytes = 0;
    if (!c.object->getSpecialVideoInfo(type.c_str(), bytes))
        return;
    c.result(true);
    c.response["params"]["info"]["space"] = static_cast<double>(bytes);
}

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
