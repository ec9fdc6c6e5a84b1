#include "rpcserver/intelli/DevVideoAnalyseService.h"

#include <string>

#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Intelli {
namespace IntelliSvr {

using RPCServer::getParam;
using RPCServer::invalidParam;
using RPCServer::requiredArray;
using RPCServer::Select;

namespace {

typedef CDevVideoAnalyseService S;
typedef IDevVideoAnalyse I;

constexpr char kCaps[] = "caps";
constexpr char kVersions[] = "versions";
constexpr char kOptions[] = "options";

const S::Row kMethods[] = {
    {"devVideoAnalyse.factory.getCollect", Select::none, &S::stdGetCollect},
    {"devVideoAnalyse.factory.instance", Select::none, &S::stdFactoryInstance},
    {"devVideoAnalyse.destroy", Select::object, &S::stdDestroy},
    {"devVideoAnalyse.getCaps", Select::object, &S::stdFill<&I::getCaps, kCaps>},
    {"devVideoAnalyse.start", Select::none, &S::nothing},
    {"devVideoAnalyse.stop", Select::none, &S::nothing},
    {"devVideoAnalyse.setModuleState", Select::object, &S::setModuleState},
    {"devVideoAnalyse.testCalibrateWithScreenPoints", Select::object, &S::testCalibrateWithScreenPoints},
    {"devVideoAnalyse.getAlgorithmVersion", Select::object, &S::stdFill<&I::getAlgorithmVersion, kVersions>},
    {"devVideoAnalyse.listMethod", Select::none, &S::stdListMethod},
    {"devVideoAnalyse.getTemplateRule", Select::object, &S::getTemplateRule},
    {"devVideoAnalyse.resetInternalOptions", Select::object, &S::stdCall<&I::resetInternalOptions>},
    {"devVideoAnalyse.getInternalOptions", Select::object, &S::stdFill<&I::getInternalOptions, kOptions>},
    {"devVideoAnalyse.tuneInternalOptions", Select::object, &S::tuneInternalOptions},
    {"devVideoAnalyse.setAnalyseObject", Select::none, &S::setAnalyseObject},
};

struct DirectionName {
    const char* name;
    int code;
};
const DirectionName kDirections[] = {
    {"Horizontal", I::horizontal},
    {"Vertical", I::vertical},
    {"Any", I::any},
    {"Cross", I::cross},
};

bool isPoint(const Json::Value& v) { return v.isArray() && v.size() == 2; }

} // namespace

CDevVideoAnalyseService::CDevVideoAnalyseService() : TRpcService(kMethods) {}

int CDevVideoAnalyseService::directionOf(const std::string& type)
{
    for (const DirectionName& d : kDirections)
        if (type == d.name)
            return d.code;
    return I::any;
}

void CDevVideoAnalyseService::nothing(Call&) {}

void CDevVideoAnalyseService::setModuleState(Call& c)
{
    c.result(c.object->setModuleState(getParam<int>(c.request, ".params.index", -1),
                                      getParam<int>(c.request, ".params.state", 0)));
}

void CDevVideoAnalyseService::testCalibrateWithScreenPoints(Call& c)
{
    const std::string type = getParam<std::string>(c.request, ".params.type", std::string());
    const Json::Value start = getParam<Json::Value>(c.request, ".params.start", Json::Value());
    const Json::Value end = getParam<Json::Value>(c.request, ".params.end", Json::Value());
    if (type.empty() || !isPoint(start) || !isPoint(end)) {
        invalidParam();
        return;
    }
    // Lenient: a real is cut towards zero, anything else not a number is 0.
    float length = 0.0f;
    if (!c.object->testCalibrateWithScreenPoints(directionOf(type), Utils::jsonToInt(start[0]),
                                                 Utils::jsonToInt(start[1]), Utils::jsonToInt(end[0]),
                                                 Utils::jsonToInt(end[1]), length))
        return;
    c.result(true);
    c.response["params"]["length"] = static_cast<double>(length);
}

void CDevVideoAnalyseService::getTemplateRule(Call& c)
{
    std::string rule;
    if (!RPCServer::requiredString(c.request, ".params.rule", rule))
        return;
    Json::Value& params = c.response["params"];
    params = Json::Value();
    c.result(c.object->getTemplateRule(rule.c_str(), params));
}

void CDevVideoAnalyseService::tuneInternalOptions(Call& c)
{
    Json::Value options;
    if (requiredArray(c.request, ".params.options", options))
        c.result(c.object->tuneInternalOptions(options));
}

void CDevVideoAnalyseService::setAnalyseObject(Call& c)
{
    Json::Value object;
    if (!requiredArray(c.request, ".params.object", object))
        return;
    const int channel = getParam<int>(c.request, ".params.channel", -1);
    if (channel < 0) {
        invalidParam();
        return;
    }
    const Ptr analyser = lookupTarget(channel);
    if (analyser)
        c.result(analyser->setAnalyseObject(object));
}

} // namespace IntelliSvr
} // namespace Intelli
} // namespace Zolva
