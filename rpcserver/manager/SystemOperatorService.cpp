#include "rpcserver/manager/SystemOperatorService.h"

#include <cstring>
#include <string>

#include "infra/infra3/Time.h"
#include "rpcserver/helper/RemoteTarget.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

using RPCServer::Select;
using RPCServer::getParam;
using RPCServer::invalidParam;

namespace {

constexpr char kWhole[] = "";
constexpr char kInfo[] = "info";
constexpr char kType[] = "type";
constexpr char kSn[] = "sn";
constexpr char kCount[] = "count";
constexpr char kNo[] = "no";
constexpr char kName[] = "name";
constexpr char kState[] = "state";
constexpr char kAutoStart[] = "autoStart";
constexpr char kVendor[] = "Vendor";
constexpr char kSubModules[] = "subModules";
constexpr char kVersion[] = "version";

// The box's hardware type buffer.
constexpr size_t kHardwareTypeSize = 256;

} // namespace

template <bool (IMagicBox::*Op)()>
void CSystemOperatorService::call(Call& c)
{
    c.result((c.object.get()->*Op)());
}

template <bool (IMagicBox::*Op)(Json::Value&), const char* Key>
void CSystemOperatorService::fill(Call& c)
{
    Json::Value* out = &c.response["params"];
    if (Key[0] != '\0')
        out = &(*out)[Key];
    *out = Json::Value();
    c.result((c.object.get()->*Op)(*out));
}

template <class T, bool (IMagicBox::*Op)(T&), const char* Key>
void CSystemOperatorService::value(Call& c)
{
    T v{};
    if (!(c.object.get()->*Op)(v))
        return;
    c.response["params"][Key] = v;
    c.result(true);
}

namespace {

typedef CSystemOperatorService S;
using I = IMagicBox;

const S::Row kMethods[] = {
    {"magicBox.factory.instance", Select::none, &S::stdFactoryInstance},
    {"magicBox.destroy", Select::own, &S::stdDestroy},
    {"magicBox.getSystemInfo", Select::own, &S::fill<&I::getSystemInfo, kWhole>},
    {"magicBox.config", Select::own, &S::config},
    {"magicBox.exit", Select::own, &S::call<&I::exit>},
    {"magicBox.restart", Select::own, &S::call<&I::restart>},
    {"magicBox.shutdown", Select::own, &S::call<&I::shutdown>},
    {"magicBox.reboot", Select::own, &S::call<&I::reboot>},
    {"magicBox.beep", Select::own, &S::beep},
    {"magicBox.getProcessInfo", Select::own, &S::value<std::string, &I::getProcessInfo, kInfo>},
    {"magicBox.getDeviceType", Select::own, &S::value<std::string, &I::getDeviceType, kType>},
    {"magicBox.getDeviceClass", Select::own, &S::value<std::string, &I::getDeviceClass, kType>},
    {"magicBox.getSerialNo", Select::own, &S::value<std::string, &I::getSerialNo, kSn>},
    {"magicBox.getCPUCount", Select::own, &S::value<unsigned int, &I::getCPUCount, kCount>},
    {"magicBox.getCPUUsage", Select::own, &S::getCPUUsage},
    {"magicBox.getMemoryInfo", Select::own, &S::getMemoryInfo},
    {"magicBox.getLocalNo", Select::own, &S::value<unsigned int, &I::getLocalNo, kNo>},
    {"magicBox.getMachineName", Select::own, &S::value<std::string, &I::getMachineName, kName>},
    {"magicBox.getProductDefinition", Select::own, &S::getProductDefinition},
    {"magicBox.getExitTime", Select::own, &S::getExitTime},
    {"magicBox.getExitState", Select::own, &S::value<int, &I::getExitState, kState>},
    {"magicBox.isAppAutoStart", Select::own, &S::value<bool, &I::isAppAutoStart, kAutoStart>},
    {"magicBox.resetSystem", Select::own, &S::call<&I::resetSystem>},
    {"magicBox.getSystemInfoNew", Select::own, &S::fill<&I::getSystemInfoNew, kInfo>},
    {"magicBox.getVideoChipType", Select::own, &S::value<std::string, &I::getVideoChipType, kType>},
    {"magicBox.getProcessInfoEx", Select::own, &S::fill<&I::getProcessInfoEx, kInfo>},
    {"magicBox.getMainBoardCount", Select::own, &S::value<unsigned int, &I::getMainBoardCount, kCount>},
    {"magicBox.getCaps", Select::own, &S::nothing},
    {"magicBox.getUpTime", Select::own, &S::fill<&I::getUpTime, kInfo>},
    {"magicBox.getVendor", Select::own, &S::value<std::string, &I::getVendor, kVendor>},
    {"magicBox.setDeviceParam", Select::own, &S::setDeviceParam},
    {"magicBox.getSubModules", Select::own, &S::fill<&I::getSubModules, kSubModules>},
    {"magicBox.getSoftwareVersion", Select::own, &S::getSoftwareVersion},
    {"magicBox.getHardwareVersion", Select::own, &S::value<std::string, &I::getHardwareVersion, kVersion>},
    {"magicBox.get2DCode", Select::own, &S::get2DCode},
    {"magicBox.listMethod", Select::none, &S::stdListMethod},
    {"magicBox.getEnv", Select::own, &S::getEnv},
    {"magicBox.setEnv", Select::own, &S::setEnv},
    {"magicBox.getBootParameter", Select::own, &S::getBootParameter},
    {"magicBox.getHardwareType", Select::own, &S::getHardwareType},
    {"magicBox.needReboot", Select::own, &S::needReboot},
};

} // namespace

CSystemOperatorService::CSystemOperatorService() : TRpcService(kMethods) {}

void CSystemOperatorService::nothing(Call&)
{
    // The device family has no capability set for the box; the reply
    // carries the error that was current.
}

void CSystemOperatorService::config(Call& c)
{
    Json::Value params;
    if (RPCServer::requiredValue(c.request, ".params", params))
        c.result(c.object->config(params));
}

void CSystemOperatorService::beep(Call& c)
{
    const unsigned hertz = getParam<unsigned int>(c.request, ".params.hertz", 0u);
    const unsigned params = getParam<unsigned int>(c.request, ".params.params", 0u);
    c.result(c.object->beep(hertz, params));
}

void CSystemOperatorService::getCPUUsage(Call& c)
{
    unsigned usage = 0;
    if (!c.object->getCPUUsage(getParam<unsigned int>(c.request, ".params.index", 0u), usage))
        return;
    c.response["params"]["usage"] = usage;
    c.result(true);
}

void CSystemOperatorService::getMemoryInfo(Call& c)
{
    double total = 0;
    double free = 0;
    if (!c.object->getMemoryInfo(total, free))
        return;
    c.response["params"]["total"] = total;
    c.response["params"]["free"] = free;
    c.result(true);
}

void CSystemOperatorService::getProductDefinition(Call& c)
{
    const std::string name = getParam<std::string>(c.request, ".params.name", "");
    Json::Value& definition = c.out("definition");
    c.result(c.object->getProductDefinition(name.empty() ? nullptr : name.c_str(), definition));
}

void CSystemOperatorService::getExitTime(Call& c)
{
    Infra::CTime time;
    if (!c.object->getExitTime(time))
        return;
    char text[32] = {};
    time.format(text, sizeof text, "yyyy-MM-dd HH:mm:ss",
                Infra::CTime::fmtSeparator | Infra::CTime::fmtDateOrder | Infra::CTime::fmtHourMode);
    c.response["params"]["time"] = text;
    c.result(true);
}

void CSystemOperatorService::setDeviceParam(Call& c)
{
    std::string type, value, check;
    if (!RPCServer::requiredString(c.request, ".params.type", type) ||
        !RPCServer::requiredString(c.request, ".params.value", value) ||
        !RPCServer::requiredString(c.request, ".params.check", check))
        return;
    c.result(c.object->setDeviceParam(type.c_str(), value.c_str(), check.c_str()));
}

void CSystemOperatorService::getSoftwareVersion(Call& c)
{
    Ptr box = c.object;
    std::string target;
    if (RPCServer::requestTarget(c.request, target))
        box = RPCServer::CRemoteTarget(*this, target).lookup<IMagicBox>();
    if (!box) {
        invalidParam();
        return;
    }
    Json::Value& version = c.out(kVersion);
    c.result(box->getSoftwareVersion(version));
}

void CSystemOperatorService::get2DCode(Call& c)
{
    std::string type;
    if (!RPCServer::requiredString(c.request, ".params.type", type))
        return;
    std::string code;
    c.result(c.object->get2DCode(type.c_str(), code));
    c.response["params"]["code"] = code;
}

void CSystemOperatorService::getEnv(Call& c)
{
    std::string name;
    std::string value;
    if (!RPCServer::requiredString(c.request, ".params.name", name) || !c.object->getEnv(name.c_str(), value))
        return;
    c.response["params"]["value"] = value;
    c.result(true);
}

void CSystemOperatorService::setEnv(Call& c)
{
    std::string name, value;
    if (!RPCServer::requiredString(c.request, ".params.name", name) ||
        !RPCServer::requiredString(c.request, ".params.value", value))
        return;
    c.result(c.object->setEnv(name.c_str(), value.c_str()));
}

void CSystemOperatorService::getBootParameter(Call& c)
{
    const Json::Value names = getParam<Json::Value>(c.request, ".params.names", Json::Value());
    if (!names.isArray() || names.empty()) {
        invalidParam();
        return;
    }
    Json::Value& table = c.out("table");
    c.result(c.object->getBootParameter(names, table));
}

void CSystemOperatorService::getHardwareType(Call& c)
{
    char buffer[kHardwareTypeSize] = {};
    if (!c.object->getHardwareType(buffer))
        return;
    // A box that fills all of it leaves no terminating zero.
    c.response["params"]["type"] = std::string(buffer, ::strnlen(buffer, sizeof buffer));
    c.result(true);
}

void CSystemOperatorService::needReboot(Call& c)
{
    c.response["params"]["needReboot"] = c.object->needReboot(0) ? 1 : 0;
    c.result(true);
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
