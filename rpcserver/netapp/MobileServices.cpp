#include "rpcserver/netapp/MobileServices.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "rpcserver/helper/ServiceConventions.h"

namespace Zolva {
namespace NetApp {
namespace NetAppSvr {

using RPCServer::getParam;
using RPCServer::requiredString;
using RPCServer::Select;

namespace {

typedef CMobileService M;
typedef CNATService N;
typedef CUpnpPortMapService U;

constexpr char kStatusCapital[] = "Status";
constexpr char kStatus[] = "status";
constexpr char kMapping[] = "mapping";

const M::Row kMobileMethods[] = {
    {"mobile.factory.instance", Select::none, &M::factoryInstance},
    {"mobile.destroy", Select::none, &M::destroy},
    {"mobile.getSIMState", Select::own, &M::getSIMState},
    {"mobile.getMobileRSSI", Select::own, &M::getMobileRSSI},
    {"mobile.getIMSI", Select::own, &M::getIMSI},
    {"mobile.getModuleState", Select::none, &M::getModuleState},
    {"mobile.listMethod", Select::none, &M::stdListMethod},
};

const N::Row kNatMethods[] = {
    {"Nat.factory.instance", Select::none, &N::stdFactoryInstance},
    {"Nat.destroy", Select::own, &N::stdDestroy},
    {"Nat.start", Select::own, &N::stdCall<&IP2P::start>},
    {"Nat.stop", Select::own, &N::stdCall<&IP2P::stop>},
    {"Nat.listMethod", Select::none, &N::stdListMethod},
    {"Nat.getTurnStatus", Select::own, &N::stdFill<&IP2P::getTurnStatus, kStatusCapital>},
};

const U::Row kUpnpMethods[] = {
    {"UPnPPortmap.getRouterMapping", Select::own, &U::stdFill<&IUPnPPortmap::getRouterMapping, kMapping>},
    {"UPnPPortmap.getUPnPStatus", Select::own, &U::stdFill<&IUPnPPortmap::getUPnPStatus, kStatus>},
    {"UPnPPortmap.listMethod", Select::none, &U::stdListMethod},
    {"UPnPPortmap.refreshUpnpRouter", Select::own, &U::stdCall<&IUPnPPortmap::refreshUpnpRouter>},
};

// The position in the module list that a module name gives: 0 for "3G",
// n for "3G" and the digits of n; -1 for any other name.
int modulePosition(const std::string& name)
{
    if (name == "3G")
        return 0;
    if (name.compare(0, 2, "3G") != 0 || name.size() == 2 || !std::isdigit(static_cast<unsigned char>(name[2])))
        return -1;
    errno = 0;
    const long position = std::strtol(name.c_str() + 2, nullptr, 10);
    if (errno == ERANGE || position > INT_MAX)
        return -1;
    return static_cast<int>(position);
}

} // namespace

CMobileService::CMobileService() : TRpcService(kMobileMethods) {}

void CMobileService::factoryInstance(Call& c)
{
    const Ptr p = bound();
    c.response["result"] = p ? RPCServer::objectIdOf(p) : 0u;
}

void CMobileService::destroy(Call& c) { c.result(true); }

void CMobileService::getSIMState(Call& c)
{
    std::string name;
    if (requiredString(c.request, ".params.name", name)) {
        Json::Value& params = c.response["params"];
        params = Json::Value();
        c.result(c.object->getSIMState(name.c_str(), params));
    }
}

// No operation stands behind it: the signal comes from "netApp.getMobileRSSI".
void CMobileService::getMobileRSSI(Call&) {}

void CMobileService::getIMSI(Call& c)
{
    std::string name;
    if (requiredString(c.request, ".params.name", name)) {
        Json::Value& params = c.response["params"];
        params = Json::Value();
        c.result(c.object->getIMSI(name.c_str(), params));
    }
}

void CMobileService::getModuleState(Call& c)
{
    const Component::TComPtr<Vehicle::IMobileDeviceManager> manager =
        RPCServer::lookupTargetComponent<Vehicle::IMobileDeviceManager>(*this);
    const std::string name = getParam<std::string>(c.request, ".params.name", std::string());
    if (!manager || name.empty()) {
        RPCServer::invalidParam();
        return;
    }
    Json::Value list;
    if (!manager->getModuleList(list) || !list.isArray() || list.empty())
        return;
    if (name.find("3G") == std::string::npos)
        return;
    // A position outside the list must not grow it: "result" false.
    const int position = modulePosition(name);
    if (position < 0 || static_cast<Json::ArrayIndex>(position) >= list.size())
        return;
    const int index = getParam<int>(list[static_cast<Json::ArrayIndex>(position)], ".Index", -1);
    const Component::TComPtr<Vehicle::IMobileDevice> device =
        RPCServer::lookupTargetComponent<Vehicle::IMobileDevice>(*this, index);
    if (!device) {
        RPCServer::invalidParam();
        return;
    }
    int state = 0;
    if (device->getModuleState(state)) {
        c.response["params"]["state"] = state;
        c.result(true);
    }
}

CNATService::CNATService() : TRpcService(kNatMethods) {}

CUpnpPortMapService::CUpnpPortMapService() : TRpcService(kUpnpMethods) {}

} // namespace NetAppSvr
} // namespace NetApp
} // namespace Zolva
