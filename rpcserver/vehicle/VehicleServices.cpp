#include "rpcserver/vehicle/VehicleServices.h"

#include <string>

namespace Zolva {
namespace Vehicle {
namespace VehicleSvr {

using RPCServer::getParam;
using RPCServer::requiredObject;
using RPCServer::Select;

namespace {

typedef CVehicleKeyConfigService K;
const K::Row kKeyConfigMethods[] = {
    {"VehicleKeyConfig.backup", Select::own, &K::stdCall<&IVehicleKeyConfig::backup>},
    {"VehicleKeyConfig.restore", Select::own, &K::stdCall<&IVehicleKeyConfig::restore>},
    {"VehicleKeyConfig.delete", Select::own, &K::stdCall<&IVehicleKeyConfig::deleteConfig>},
    {"VehicleKeyConfig.query", Select::own, &K::query},
    {"VehicleKeyConfig.listMethod", Select::none, &K::stdListMethod},
};

const CGyroService::Row kGyroMethods[] = {
    {"Gyro.getData", Select::own, &CGyroService::getData},
    {"Gyro.listMethod", Select::none, &CGyroService::stdListMethod},
};

typedef CGPSControlService G;
const char kStatus[] = "status";
const char kInfo[] = "info";
const G::Row kGpsMethods[] = {
    {"GpsControl.getGpsStatus", Select::own, &G::stdFill<&IGpsControl::getGpsStatus, kStatus>},
    {"GpsControl.getDevStatus", Select::own, &G::stdFill<&IGpsControl::getDevStatus, kInfo>},
    {"GpsControl.getOrientInfo", Select::own, &G::stdFill<&IGpsControl::getOrientInfo, kInfo>},
    {"GpsControl.getOrientData", Select::own, &G::getOrientData},
    {"GpsControl.setWorkMode", Select::own, &G::setWorkMode},
    {"GpsControl.getCaps", Select::own, &G::getCaps},
    {"GpsControl.setGpsStatus", Select::own, &G::setGpsStatus},
    {"GpsControl.listMethod", Select::none, &G::stdListMethod},
};

} // namespace

CVehicleKeyConfigService::CVehicleKeyConfigService() : TRpcService(kKeyConfigMethods) {}

void CVehicleKeyConfigService::query(Call& c)
{
    std::string text;
    if (!c.object->query(text))
        return;
    c.result(true);
    c.response["params"]["text"] = text;
}

CGyroService::CGyroService() : TRpcService(kGyroMethods) {}

void CGyroService::getData(Call& c)
{
    Json::Value detail;
    if (!c.object->getData(detail))
        return;
    c.result(true);
    c.response["params"]["detail"] = detail;
}

CGPSControlService::CGPSControlService() : TRpcService(kGpsMethods) {}

void CGPSControlService::getOrientData(Call& c)
{
    Json::Value condition;
    if (!requiredObject(c.request, ".params.condition", condition))
        return;
    Json::Value& info = c.out("info");
    c.result(c.object->getOrientData(condition, info, c.responseData));
}

void CGPSControlService::setWorkMode(Call& c)
{
    Json::Value info;
    if (requiredObject(c.request, ".params.info", info))
        c.result(c.object->setWorkMode(info));
}

void CGPSControlService::getCaps(Call& c)
{
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    Json::Value& caps = c.out("caps");
    c.result(c.object->getCaps(name.c_str(), caps));
}

void CGPSControlService::setGpsStatus(Call& c)
{
    const bool enable = getParam<bool>(c.request, ".params.enable", false);
    Json::Value status;
    if (requiredObject(c.request, ".params.status", status))
        c.result(c.object->setGpsStatus(enable, status));
}

} // namespace VehicleSvr
} // namespace Vehicle
} // namespace Zolva
