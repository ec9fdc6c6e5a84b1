#include "rpcserver/netapp/NetAppService.h"

#include <string>

namespace Zolva {
namespace NetApp {
namespace NetAppSvr {

using RPCServer::getParam;
using RPCServer::requiredString;
using RPCServer::requiredValue;
using RPCServer::Select;

namespace {

typedef CNetAppService S;

constexpr char kStatus[] = "status";
constexpr char kCaps[] = "caps";
constexpr char kInfo[] = "info";

const S::Row kMethods[] = {
    {"netApp.factory.instance", Select::none, &S::stdFactoryInstance},
    {"netApp.destroy", Select::own, &S::stdDestroy},
    {"netApp.scanWLanDevices", Select::own, &S::scanWLanDevices},
    {"netApp.getNetInterfaces", Select::own, &S::getNetInterfaces},
    {"netApp.getMobileInterfaces", Select::own, &S::getMobileInterfaces},
    {"netApp.getDialInfo", Select::own, &S::getDialInfo},
    {"netApp.sendTestMail", Select::own, &S::stdCall<&INetApp::sendTestMail>},
    {"netApp.getNetDataStat", Select::own, &S::getNetDataStat},
    {"netApp.getLinkStatus", Select::own, &S::getLinkStatus},
    {"netApp.getPppoeDns", Select::own, &S::getPppoeDns},
    {"netApp.getPppoeIp", Select::own, &S::getPppoeIp},
    {"netApp.getPppoeState", Select::own, &S::getPppoeState},
    {"netApp.getiSCSITargets", Select::own, &S::getiSCSITargets},
    {"netApp.getRemoteDeviceStatus", Select::own, &S::stdFill<&INetApp::getRemoteDeviceStatus, kStatus>},
    {"netApp.getUPnPStatus", Select::own, &S::getUPnPStatus},
    {"netApp.getVirtualServiceStatus", Select::own, &S::getVirtualServiceStatus},
    {"netApp.getCaps", Select::own, &S::stdFill<&INetApp::getCaps, kCaps>},
    {"netApp.adjustTimeWithNTP", Select::own, &S::adjustTimeWithNTP},
    {"netApp.getNetResourceStat", Select::own, &S::getNetResourceStat},
    {"netApp.getDefaultEthInfo", Select::own, &S::stdFill<&INetApp::getDefaultEthInfo, kInfo>},
    {"netApp.getMobileRSSI", Select::own, &S::getMobileRSSI},
    {"netApp.checkIPConflict", Select::own, &S::checkIPConflict},
    {"netApp.listMethod", Select::none, &S::stdListMethod},
    {"netApp.connectByWps", Select::own, &S::connectByWps},
    {"netApp.getPingStatus", Select::own, &S::getPingStatus},
};

// The whole reply "params", made null, for operations that fill it.
Json::Value& wholeParams(S::Call& c)
{
    Json::Value& v = c.response["params"];
    v = Json::Value();
    return v;
}

// Rows of one operation on an interface named by the required ".params.Name".
void namedCall(S::Call& c, bool (INetApp::*op)(const char*, Json::Value&))
{
    std::string name;
    if (requiredString(c.request, ".params.Name", name))
        c.result((c.object.get()->*op)(name.c_str(), wholeParams(c)));
}

// Rows that fill "params"."ipaddr" with an address of the PPPoE link.
void pppoeAddress(S::Call& c, bool (INetApp::*op)(std::string&))
{
    std::string address;
    if ((c.object.get()->*op)(address)) {
        c.response["params"]["ipaddr"] = address;
        c.result(true);
    }
}

} // namespace

CNetAppService::CNetAppService() : TRpcService(kMethods) {}

void CNetAppService::scanWLanDevices(Call& c)
{
    std::string name;
    if (!requiredString(c.request, ".params.Name", name))
        return;
    const std::string ssid = getParam<std::string>(c.request, ".params.SSID", std::string());
    Json::Value& devices = c.out("wlanDevice");
    if (ssid.empty() || ssid == "*")
        c.result(c.object->scanWLanDevices(name.c_str(), devices) >= 0);
    else
        c.result(c.object->scanWLanDevicesBySSID(name.c_str(), ssid.c_str(), devices));
}

void CNetAppService::getNetInterfaces(Call& c) { c.result(c.object->getNetInterfaces(c.out("netInterface")) > 0); }

void CNetAppService::getMobileInterfaces(Call& c)
{
    c.result(c.object->getMobileInterfaces(c.out("netInterface")) >= 0);
}

void CNetAppService::getDialInfo(Call& c) { namedCall(c, &INetApp::getDialInfo); }
void CNetAppService::getNetDataStat(Call& c) { namedCall(c, &INetApp::getNetDataStat); }
void CNetAppService::getLinkStatus(Call& c) { namedCall(c, &INetApp::getLinkStatus); }
void CNetAppService::getPppoeDns(Call& c) { pppoeAddress(c, &INetApp::getPppoeDns); }
void CNetAppService::getPppoeIp(Call& c) { pppoeAddress(c, &INetApp::getPppoeIp); }

void CNetAppService::getPppoeState(Call& c)
{
    int state = 0;
    if (c.object->getPppoeState(state)) {
        c.response["params"]["State"] = state;
        c.result(true);
    }
}

void CNetAppService::getiSCSITargets(Call& c)
{
    std::string address;
    if (!requiredString(c.request, ".params.Address", address))
        return;
    if (getParam<int>(c.request, ".params.Port", 0) < 0) {
        RPCServer::invalidParam();
        return;
    }
    // The account's password travels inside "params" to the component only.
    const Json::Value params = c.request["params"];
    c.result(c.object->getiSCSITargets(params, wholeParams(c)));
}

void CNetAppService::getUPnPStatus(Call& c) { c.result(c.object->getUPnPStatus(wholeParams(c))); }

void CNetAppService::getVirtualServiceStatus(Call& c) { c.result(c.object->getVirtualServiceStatus(wholeParams(c))); }

void CNetAppService::adjustTimeWithNTP(Call& c)
{
    std::string address;
    if (!requiredString(c.request, ".params.Address", address))
        return;
    const unsigned int port = getParam<unsigned int>(c.request, ".params.Port", 0u);
    const int zone = getParam<int>(c.request, ".params.TimeZone", 0);
    c.result(c.object->adjustTimeWithNTP(address.c_str(), static_cast<int>(port), zone));
}

void CNetAppService::getNetResourceStat(Call& c) { c.result(c.object->getNetResourceStat(wholeParams(c))); }

void CNetAppService::getMobileRSSI(Call& c)
{
    std::string name = getParam<std::string>(c.request, ".params.name", std::string());
    if (name.empty())
        name = "3G";
    c.result(c.object->getMobileRSSI(name.c_str(), c.out("info")));
}

void CNetAppService::checkIPConflict(Call& c)
{
    std::string interfaceName;
    std::string address;
    if (requiredString(c.request, ".params.Interface", interfaceName)
        && requiredString(c.request, ".params.Address", address))
        c.result(c.object->checkIPConflict(interfaceName.c_str(), address.c_str()));
}

void CNetAppService::connectByWps(Call& c)
{
    Json::Value info;
    if (requiredValue(c.request, ".params.info", info))
        c.result(c.object->connectByWps(info));
}

void CNetAppService::getPingStatus(Call& c)
{
    Json::Value info;
    if (!requiredValue(c.request, ".params.info", info))
        return;
    if (!info.isObject() || !info.isMember("Address") || !info["Address"].isString()) {
        RPCServer::invalidParam();
        return;
    }
    c.result(c.object->getPingStatus(info, c.out("status")));
}

} // namespace NetAppSvr
} // namespace NetApp
} // namespace Zolva
