#include "rpcserver/storage/DevStorageService.h"

#include <string>
#include <vector>

namespace Zolva {
namespace Storage {
namespace StorageSvr {

using RPCServer::Select;
using RPCServer::getParam;

namespace {

typedef CDevStorageService S;

const S::Row kMethods[] = {
    {"devStorage.factory.instance", Select::none, &S::factoryInstance},
    {"devStorage.destroy", Select::object, &S::stdDestroy},
    {"devStorage.factory.getCollect", Select::none, &S::factoryGetCollect},
    {"devStorage.getDeviceInfo", Select::object, &S::getDeviceInfo},
    {"devStorage.addPartition", Select::none, &S::addPartition},
    {"devStorage.deletePartition", Select::none, &S::deletePartition},
    {"devStorage.formatPatition", Select::object, &S::formatPartition},
    {"devStorage.getBadBlock", Select::none, &S::getBadBlock},
    {"devStorage.getSmartValue", Select::object, &S::getSmartValue},
    {"devStorage.standby", Select::object, &S::standby},
    {"devStorage.wakeup", Select::none, &S::noOperation},
    {"devStorage.eject", Select::object, &S::eject},
    {"devStorage.load", Select::object, &S::load},
    {"devStorage.setAsHotSpare", Select::object, &S::setAsHotSpare},
    {"devStorage.getRaidSubDeviceInfos", Select::none, &S::noOperation},
    {"devStorage.getRaidSubSmartInfos", Select::none, &S::noOperation},
    {"devStorage.formatDevice", Select::none, &S::formatDevice},
    {"devStorage.listMethod", Select::none, &S::stdListMethod},
};

// ".params.part" names a partition by a non-zero number or by a text.
std::string partitionText(const Json::Value& request)
{
    const int number = getParam<int>(request, ".params.part", 0);
    if (number != 0)
        return std::to_string(number);
    return getParam<std::string>(request, ".params.part", "");
}

bool hasObject(const Json::Value& request)
{
    if (RPCServer::hasRequestObject(request))
        return true;
    RPCServer::invalidRequest();
    return false;
}

} // namespace

CDevStorageService::CDevStorageService() : TRpcService(kMethods) {}

void CDevStorageService::factoryInstance(Call& c)
{
    c.response["result"] = 0u;
    const std::string name = getParam<std::string>(c.request, ".params.name", "");
    // A key the factory knows its devices by, never an address.
    const int pointer = getParam<int>(c.request, ".params.pointer", 0);
    if (name.empty() && pointer == 0) {
        RPCServer::invalidParam();
        return;
    }
    const Component::ComSelChannelInfo selection(-1, nullptr, GetClientID());
    if (!name.empty())
        answerObject(c, Component::getComponentInstance<IDevStorage>(name, selection));
    else
        answerObject(c, Component::getComponentInstance<IDevStorage>(pointer, selection));
}

void CDevStorageService::factoryGetCollect(Call& c)
{
    const Component::TComPtr<IStorage> storage = RPCServer::lookupTargetComponent<IStorage>(*this);
    if (!storage)
        return;
    Json::Value list;
    if (!storage->getDevStorageCollect(list))
        return;
    c.result(true);
    c.response["params"]["list"] = list;
}

void CDevStorageService::getDeviceInfo(Call& c)
{
    Json::Value& device = c.out("device");
    c.result(c.object->getDeviceInfo(device));
}

void CDevStorageService::addPartition(Call& c)
{
    if (!hasObject(c.request))
        return;
    const std::string part = partitionText(c.request);
    const int start = getParam<int>(c.request, ".params.start", 0);
    const int total = getParam<int>(c.request, ".params.total", 0);
    const Ptr device = objects().find(getParam<unsigned int>(c.request, ".object", 0u));
    if (!device || part.empty()) {
        RPCServer::invalidParam();
        return;
    }
    c.result(device->addPartition(part, start, total));
}

void CDevStorageService::deletePartition(Call& c)
{
    if (!hasObject(c.request))
        return;
    const std::string part = partitionText(c.request);
    const Ptr device = objects().find(getParam<unsigned int>(c.request, ".object", 0u));
    if (!device || part.empty()) {
        RPCServer::invalidParam();
        return;
    }
    c.result(device->deletePartition(part));
}

void CDevStorageService::formatPartition(Call& c)
{
    const std::string part = partitionText(c.request);
    const std::string fs = getParam<std::string>(c.request, ".params.fs", "");
    c.result(c.object->formatPartition(part.c_str(), fs.c_str()));
}

void CDevStorageService::getBadBlock(Call& c)
{
    if (!hasObject(c.request))
        return;
    const std::string part = getParam<std::string>(c.request, ".params.part", "");
    const Ptr device = objects().find(getParam<unsigned int>(c.request, ".object", 0u));
    if (!device || part.empty()) {
        RPCServer::invalidParam();
        return;
    }
    uint64_t bytes = 0;
    if (!device->getBadBlock(part.c_str(), bytes))
        return;
    c.result(true);
    c.response["params"]["bytes"] = static_cast<double>(bytes);
}

void CDevStorageService::getSmartValue(Call& c)
{
    Json::Value& values = c.out("values");
    c.result(c.object->getSmartValue(values));
}

void CDevStorageService::standby(Call& c)
{
    c.result(c.object->standby(getParam<int>(c.request, ".params.minutes", 0)));
}

void CDevStorageService::noOperation(Call& c)
{
    // No operation of the device answers these: only the request is checked.
    hasObject(c.request);
}

void CDevStorageService::eject(Call& c) { c.result(c.object->eject()); }

void CDevStorageService::load(Call& c) { c.result(c.object->load()); }

void CDevStorageService::setAsHotSpare(Call& c)
{
    const bool enable = getParam<bool>(c.request, ".params.enable", false);
    const bool global = getParam<bool>(c.request, ".params.global", false);
    const std::string name = getParam<std::string>(c.request, ".params.name", "");
    c.result(c.object->setAsHotSpare(enable, global, name));
}

void CDevStorageService::formatDevice(Call& c)
{
    if (!hasObject(c.request))
        return;
    const Json::Value layout = getParam<Json::Value>(c.request, ".params.partInfo", Json::Value());
    if (!layout.isArray() || layout.empty()) {
        RPCServer::invalidParam();
        return;
    }
    std::vector<PartInfo> parts(layout.size(), PartInfo{});
    for (Json::ArrayIndex i = 0; i < layout.size(); ++i) {
        const Json::Value& entry = layout[i];
        PartInfo& part = parts[i];
        part.fs = getParam<unsigned int>(entry, ".fs", 0xFFFFFFFFu);
        part.percent = getParam<unsigned int>(entry, ".percent", 0u);
        part.secPerClus = getParam<unsigned int>(entry, ".secPerClus", 0u);
        part.revTotalCap = getParam<unsigned int>(entry, ".revTotalCap", 0u);
        if (part.fs > 4 || part.percent < 1 || part.percent > 100) {
            RPCServer::invalidParam();
            return;
        }
    }
    const Ptr device = objects().find(getParam<unsigned int>(c.request, ".object", 0u));
    if (!device) {
        RPCServer::invalidParam();
        return;
    }
    c.result(device->formatDevice(parts.data(), static_cast<unsigned>(parts.size())));
}

} // namespace StorageSvr
} // namespace Storage
} // namespace Zolva
